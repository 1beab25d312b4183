/*
 * Holds one process-wide table of chords and answers two kinds of question about it. The exact
 * lookups compare a whole interval list, using a stored hash to reject mismatches quickly.
 * identify_chord() instead folds played notes and table chords to pitch classes, so octave and
 * doubling do not matter. Searches run front to back and stop at the first match, so table order
 * decides between chords that look alike. The table starts empty: until load_12tet_chords() or
 * add_chord() has run, no chord is found.
 */
#include "velmor/music/chord_provider.h"
#include "velmor/control/automation_types.h"

#include <algorithm>
#include <set>

namespace VELMOR {

// by_short_name() and by_intervals() return pointers into this vector, so adding a chord may leave
// them dangling; use them before the table grows.
std::vector<ChordProvider::ChordInfo> ChordProvider::chord_info;

ChordProvider::ChordInfo::ChordInfo (std::vector<int> const& iv, std::string const& canonical, std::string const& shrt, std::vector<std::string> const& others)
	: intervals (iv)
	, hash (ChordProvider::hash_intervals (iv))
	, canonical_name (canonical)
	, short_name (shrt)
	, other_names (others)
{
}

bool
ChordProvider::get_midi_chord (int, std::vector<int>&, bool&) const
{
	return false;
}

uint64_t
ChordProvider::hash_intervals (std::vector<int> const& iv)
{
	/* FNV-1a over the intervals' bytes, the count mixed in first */
	uint64_t h = 14695981039346656037ull;
	// Takes each value as four bytes, lowest first, so the result does not depend on the machine's
	// byte order. { 0, 4, 7 } mixes 3, 0, 4, 7, which is 16 bytes.
	auto mix = [&h] (uint32_t v) {
		for (int i = 0; i < 4; ++i) {
			h ^= (v >> (8 * i)) & 0xff;
			h *= 1099511628211ull;
		}
	};
	mix ((uint32_t) iv.size ());
	for (int v : iv) {
		mix ((uint32_t) v);
	}
	return h;
}

void
ChordProvider::load_12tet_chords ()
{
	typedef std::vector<std::string> N;
	static const ChordInfo twelve[] = {
		ChordInfo ({ 0, 4, 7 }, "Major triad", "maj", N { "M", "major" }),
		ChordInfo ({ 0, 3, 7 }, "Minor triad", "min", N { "m", "-", "minor" }),
		ChordInfo ({ 0, 5, 7 }, "Suspended fourth", "sus4", N { "sus" }),
		ChordInfo ({ 0, 2, 7 }, "Suspended second", "sus2"),
		ChordInfo ({ 0, 3, 6 }, "Diminished triad", "dim", N { "o" }),
		ChordInfo ({ 0, 4, 8 }, "Augmented triad", "aug", N { "+" }),
		ChordInfo ({ 0, 4, 7, 11 }, "Major seventh", "maj7", N { "M7", "Δ7" }),
		ChordInfo ({ 0, 4, 7, 10 }, "Dominant seventh", "7", N { "dom7" }),
		ChordInfo ({ 0, 3, 7, 10 }, "Minor seventh", "min7", N { "m7", "-7" }),
		ChordInfo ({ 0, 3, 7, 9 }, "Minor sixth", "min6", N { "m6" }),
		ChordInfo ({ 0, 3, 6, 10 }, "Half-diminished seventh", "min7b5", N { "m7b5", "ø7" }),
		ChordInfo ({ 0, 3, 6, 9 }, "Diminished seventh", "dim7", N { "o7" }),
		ChordInfo ({ 0, 2, 7, 10 }, "Dominant seventh, suspended second", "sus2/7", N { "7sus2" }),
		ChordInfo ({ 0, 5, 7, 10 }, "Dominant seventh, suspended fourth", "sus4/7", N { "7sus4" }),
		ChordInfo ({ 0, 4, 8, 11 }, "Augmented major seventh", "maj7#5", N { "+M7" }),
		ChordInfo ({ 0, 4, 7, 10, 14 }, "Dominant ninth", "dom9"),
		ChordInfo ({ 0, 4, 10, 14 }, "Dominant ninth without fifth", "9"),
		ChordInfo ({ 0, 3, 7, 10, 14 }, "Minor ninth", "min9", N { "m9" }),
		ChordInfo ({ 0, 4, 7, 14 }, "Major added ninth", "add9", N { "add2" }),
		ChordInfo ({ 0, 3, 7, 14 }, "Minor added ninth", "min/9", N { "madd9" }),
		ChordInfo ({ 0, 4, 7, 9 }, "Major sixth", "maj6", N { "6" }),
		ChordInfo ({ 0, 4, 7, 9, 14 }, "Major sixth added ninth", "maj6/9", N { "6/9" }),
		ChordInfo ({ 0, 7, 12, 16, 19 }, "Major triad, five-string guitar voicing", "gtr5maj"),
		ChordInfo ({ 0, 7, 12, 15, 19 }, "Minor triad, five-string guitar voicing", "gtr5min"),
		ChordInfo ({ 0, 7 }, "Power chord", "5"),
		ChordInfo ({ 0, 3, 7, 11 }, "Minor major seventh", "minmaj7", N { "mM7" }),
		ChordInfo ({ 0, 4, 8, 10 }, "Augmented seventh", "aug7", N { "+7" }),
		ChordInfo ({ 0, 4, 7, 11, 14 }, "Major ninth", "maj9", N { "M9" }),
		ChordInfo ({ 0, 4, 7, 10, 13 }, "Dominant seventh flat ninth", "7b9"),
		ChordInfo ({ 0, 4, 7, 10, 15 }, "Dominant seventh sharp ninth", "7#9"),
		ChordInfo ({ 0, 4, 7, 10, 14, 17 }, "Dominant eleventh", "11"),
		ChordInfo ({ 0, 3, 7, 10, 14, 17 }, "Minor eleventh", "min11", N { "m11" }),
		ChordInfo ({ 0, 4, 7, 10, 14, 21 }, "Dominant thirteenth", "13"),
		ChordInfo ({ 0, 4, 7, 11, 14, 21 }, "Major thirteenth", "maj13", N { "M13" }),
	};
	// Short name and intervals must both match for an entry to be skipped, so a second call adds
	// nothing, and a chord added earlier under the same pair keeps its own names.
	for (auto const& c : twelve) {
		bool have = false;
		for (auto const& e : chord_info) {
			if (e.short_name == c.short_name && e.intervals == c.intervals) {
				have = true;
				break;
			}
		}
		if (!have) {
			chord_info.push_back (c);
		}
	}
}

// Compares the short name exactly and does not look at other_names: with the built-in chords
// "maj7" is found, but its alias "M7" is not.
ChordProvider::ChordInfo const*
ChordProvider::by_short_name (std::string const& name)
{
	for (auto const& c : chord_info) {
		if (c.short_name == name) {
			return &c;
		}
	}
	return nullptr;
}

ChordProvider::ChordInfo const*
ChordProvider::by_intervals (std::vector<int> const& iv)
{
	const uint64_t h = hash_intervals (iv);
	for (auto const& c : chord_info) {
		// Equal hashes do not prove equal chords, so the intervals are compared as well. This
		// relies on each entry's hash matching its intervals, which the constructor and
		// add_chord() see to.
		if (c.hash == h && c.intervals == iv) {
			return &c;
		}
	}
	return nullptr;
}

void
ChordProvider::add_chord (ChordInfo const& ci)
{
	ChordInfo c (ci);
	// The caller's hash is ignored, since a ChordInfo filled in by hand may still carry 0 and
	// by_intervals() would then miss it.
	c.hash = hash_intervals (c.intervals);
	for (auto& e : chord_info) {
		if (e.intervals == c.intervals && e.short_name == c.short_name) {
			// Updating in place keeps the entry's position, and with it its rank in the searches.
			e.canonical_name = c.canonical_name;
			e.other_names = c.other_names;
			e.hash = c.hash;
			return;
		}
	}
	chord_info.push_back (c);
}

std::string
ChordProvider::canonical_name (std::vector<int> const& iv) const
{
	// The intervals must match as given, octaves included: { 0, 4, 7, 14 } is "Major added ninth",
	// while { 0, 2, 4, 7 } is not among the built-in chords.
	ChordInfo const* c = by_intervals (iv);
	return c ? c->canonical_name : std::string ();
}

std::string
ChordProvider::short_name (std::vector<int> const& iv) const
{
	ChordInfo const* c = by_intervals (iv);
	return c ? c->short_name : std::string ();
}

std::vector<std::string>
ChordProvider::other_names (std::vector<int> const& iv) const
{
	ChordInfo const* c = by_intervals (iv);
	return c ? c->other_names : std::vector<std::string> ();
}

std::string
ChordProvider::pitch_class_name (int pc)
{
	// In C++ the remainder of a negative number is negative or zero, so 12 is added before the
	// second remainder: -1 becomes 11.
	return ParameterDescriptor::midi_note_name ((uint8_t) (((pc % 12) + 12) % 12), true, false);
}

std::string
ChordProvider::identify_chord (std::vector<int> const& notes) const
{
	if (notes.size () < 2) {
		return std::string ();
	}
	const int bass = *std::min_element (notes.begin (), notes.end ());
	std::set<int> pcs;
	/* candidate roots: the bass first, then the other pitch classes from
	 * the lowest note up */
	std::vector<int> roots;
	std::vector<int> sorted (notes);
	std::sort (sorted.begin (), sorted.end ());
	for (int n : sorted) {
		const int pc = ((n % 12) + 12) % 12;
		if (pcs.insert (pc).second) {
			roots.push_back (pc);
		}
	}
	// Doubled octaves count once, so 60 and 72 together give no chord.
	if (pcs.size () < 2) {
		return std::string ();
	}
	const int bass_pc = ((bass % 12) + 12) % 12;
	// Traced with the built-in chords, notes 64, 67, 71, 72 give roots 4, 7, 11, 0. The first
	// three match nothing; from root 0 the set is { 0, 4, 7, 11 }, which is maj7. The bass is 4,
	// so the name is "Cmaj7/E".
	for (int root : roots) {
		std::set<int> rel;
		for (int pc : pcs) {
			// Both values lie in 0 to 11, so adding 12 keeps the difference from going negative.
			rel.insert ((pc - root + 12) % 12);
		}
		for (auto const& c : chord_info) {
			std::set<int> cs;
			for (int i : c.intervals) {
				cs.insert (((i % 12) + 12) % 12);
			}
			// The sets must be equal, so a missing fifth or an extra note rules a chord out.
			// Voicings that fold to the same set, such as maj and gtr5maj, are named after the
			// earlier entry.
			if (cs != rel) {
				continue;
			}
			std::string name = pitch_class_name (root) + c.short_name;
			if (root != bass_pc) {
				name += "/" + pitch_class_name (bass_pc);
			}
			return name;
		}
	}
	return std::string ();
}

} /* namespace VELMOR */
