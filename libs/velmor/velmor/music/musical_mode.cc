/*
 * Supplies the table of named scales and the number of tones in each tuning system. Both tables
 * are function-local statics, built on first use, so they can be used during the start-up of other
 * static objects. Constructing a mode by name copies the matching table entry; constructing it
 * with steps leaves the table alone.
 */
#include "velmor/music/musical_mode.h"

namespace VELMOR {

namespace {

struct ModeDef {
	const char* name;
	std::vector<float> steps;
};

std::vector<std::pair<TuningSystem, MusicalMode>>
make_table ()
{
	/* the church modes first (major and minor at the top), then the other
	 * common scales of tonal and jazz practice */
	static const ModeDef twelve[] = {
		{ "Major", { 0, 2, 4, 5, 7, 9, 11 } },
		{ "Minor", { 0, 2, 3, 5, 7, 8, 10 } },
		{ "Ionian", { 0, 2, 4, 5, 7, 9, 11 } },
		{ "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
		{ "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
		{ "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
		{ "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
		{ "Aeolian", { 0, 2, 3, 5, 7, 8, 10 } },
		{ "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
		{ "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
		{ "Melodic Minor", { 0, 2, 3, 5, 7, 9, 11 } },
		{ "Harmonic Major", { 0, 2, 4, 5, 7, 8, 11 } },
		{ "Major Pentatonic", { 0, 2, 4, 7, 9 } },
		{ "Minor Pentatonic", { 0, 3, 5, 7, 10 } },
		{ "Blues", { 0, 3, 5, 6, 7, 10 } },
		{ "Major Blues", { 0, 2, 3, 4, 7, 9 } },
		{ "Whole Tone", { 0, 2, 4, 6, 8, 10 } },
		{ "Diminished (Half-Whole)", { 0, 1, 3, 4, 6, 7, 9, 10 } },
		{ "Diminished (Whole-Half)", { 0, 2, 3, 5, 6, 8, 9, 11 } },
		{ "Lydian Dominant", { 0, 2, 4, 6, 7, 9, 10 } },
		{ "Altered", { 0, 1, 3, 4, 6, 8, 10 } },
		{ "Phrygian Dominant", { 0, 1, 4, 5, 7, 8, 10 } },
		{ "Hungarian Minor", { 0, 2, 3, 6, 7, 8, 11 } },
		{ "Double Harmonic", { 0, 1, 4, 5, 7, 8, 11 } },
		{ "Neapolitan Major", { 0, 1, 3, 5, 7, 9, 11 } },
		{ "Neapolitan Minor", { 0, 1, 3, 5, 7, 8, 11 } },
		{ "Hirajoshi", { 0, 2, 3, 7, 8 } },
		{ "In", { 0, 1, 5, 7, 8 } },
		{ "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
	};
	std::vector<std::pair<TuningSystem, MusicalMode>> t;
	// The entries must be built with the constructor that takes steps. The one that takes only a
	// name calls modes_by_tuning(), which would re-enter the static table while it is still being
	// initialised.
	for (auto const& m : twelve) {
		t.emplace_back (TwelveTone, MusicalMode (m.name, TwelveTone, m.steps));
	}
	return t;
}

} // namespace

MusicalMode::MusicalMode (std::string const& name)
	: _name (name)
	, _tuning (TwelveTone)
{
	// The match is exact, including case, and the first hit wins. Major and Ionian have the same
	// steps but remain unequal modes, because operator== compares names too. Without a match
	// _steps stays empty and known() is false.
	for (auto const& e : modes_by_tuning ()) {
		if (e.second.name () == name) {
			*this = e.second;
			return;
		}
	}
}

MusicalMode::MusicalMode (std::string const& name, TuningSystem t, std::vector<float> const& steps)
	: _name (name)
	, _tuning (t)
	, _steps (steps)
{
}

std::vector<std::pair<TuningSystem, MusicalMode>> const&
MusicalMode::modes_by_tuning ()
{
	static const std::vector<std::pair<TuningSystem, MusicalMode>> table = make_table ();
	return table;
}

std::map<TuningSystem, int> const&
MusicalMode::tones_per_equivalent ()
{
	static const std::map<TuningSystem, int> table = { { TwelveTone, 12 } };
	return table;
}

int
MusicalMode::tones_in (TuningSystem t)
{
	auto const& table = tones_per_equivalent ();
	// MusicalKey::from_state() casts a saved integer to TuningSystem, so values outside the enum
	// can arrive here; 0 tells the caller that the octave size is unknown.
	auto i = table.find (t);
	return i == table.end () ? 0 : i->second;
}

} /* namespace VELMOR */
