#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VELMOR {

/* The chord vocabulary shared by the MIDI editors: one process-wide table of
 * chords (intervals and names) and the operations that name a chord or find
 * one. Editors that supply a chord for note drawing derive from it and
 * answer get_midi_chord. GUI thread only. */
class ChordProvider
{
public:
	struct ChordInfo {
		/* semitones above the root, the root included as 0 */
		std::vector<int> intervals;
		uint64_t hash;
		std::string canonical_name;
		std::string short_name;
		std::vector<std::string> other_names;

		ChordInfo () : hash (0) {}
		ChordInfo (std::vector<int> const& iv, std::string const& canonical, std::string const& shrt, std::vector<std::string> const& others = std::vector<std::string> ());
		size_t size () const { return intervals.size (); }
	};

	virtual ~ChordProvider () {}

	/* The chord to draw on `root`: appends its notes to `notes`, says
	 * whether to arpeggiate it, and returns true; false (nothing touched)
	 * when no chord is chosen. */
	virtual bool get_midi_chord (int root, std::vector<int>& notes, bool& arpeggiate) const;

	/* The table, searched front to back. */
	static std::vector<ChordInfo> chord_info;
	/* Adds the twelve-tone chords the table does not hold yet. */
	static void load_12tet_chords ();
	/* The first chord with that short name, or null. */
	static ChordInfo const* by_short_name (std::string const&);
	/* Adds a chord at the end of the table (its hash made from its
	 * intervals); a chord with the same intervals and short name as one
	 * already there replaces that one's names instead. */
	static void add_chord (ChordInfo const&);
	static uint64_t hash_intervals (std::vector<int> const&);

	/* The names of the first chord with these intervals (empty when the
	 * table has none). */
	std::string canonical_name (std::vector<int> const& intervals) const;
	std::string short_name (std::vector<int> const& intervals) const;
	std::vector<std::string> other_names (std::vector<int> const& intervals) const;

	/* The name of the chord that MIDI notes (in ascending order) form: the
	 * root's note name and the chord's short name ("Cmaj7"), an inversion
	 * with its bass after a slash ("Cmaj7/E"); empty when the notes hold
	 * fewer than two pitch classes or form no chord of the table. */
	std::string identify_chord (std::vector<int> const& notes) const;

	/* The name of a pitch class (0 = C), with sharps. */
	static std::string pitch_class_name (int);

private:
	static ChordInfo const* by_intervals (std::vector<int> const&);
};

} /* namespace VELMOR */
