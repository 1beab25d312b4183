#pragma once

/* Loudness delivery targets: which of five measures count (sample
 * peak, true peak, integrated, maximum short-term and maximum momentary
 * loudness), the target of each, and the integrated-loudness range that
 * conforms. Fourteen are built in; the user's own live in the file
 * "loudness-presets" of the user configuration folder, read when a list is
 * built and, when the list was changed, updated when it goes: only the
 * presets this list added, replaced or removed change in the file (what
 * another list wrote meanwhile, and entries it cannot read, stay), written
 * to a temporary file and renamed over it. Presets are told apart by their
 * targets, never by name; a user preset conforms within 1 LU of its
 * integrated target. GUI thread only. */

#include <set>
#include <string>
#include <vector>

class XMLNode;

// One set of targets, by value. Index 0 sample peak (dBFS), 1 true peak (dBTP),
// 2 integrated, 3 short-term, 4 momentary loudness (LUFS).
struct CLoudnessPreset {
	std::string label;
	bool enabled[5];
	float level[5];
	// the integrated loudness that conforms, LUFS (a user preset: its integrated
	// target ±1, or everything when that target is off)
	float lufs_max;
	float lufs_min;
	// a built-in shown in the conformity report only (never stored as a user preset)
	bool report;
	// a user preset (kept in the user file), not a built-in
	bool user;
};

// A preset as the lists hold it; built-ins and user presets alike.
class ALoudnessPreset : public CLoudnessPreset
{
public:
	ALoudnessPreset (CLoudnessPreset const&);
	/* a user preset */
	ALoudnessPreset (std::string const& label, bool const* enabled, float const* level);
	/* a user preset from a "LoudnessPreset" node; throws on any other node */
	ALoudnessPreset (XMLNode const&);

	/* "LoudnessPreset" with the label and the enabled levels; the caller owns it */
	XMLNode* state () const;
	/* equal targets: the same measures enabled, at exactly the same levels */
	bool operator== (ALoudnessPreset const&) const;

	/* a user preset's conforming loudness range, from its own targets */
	void judge_by_targets ();
};

// Made by the loudness dialog (kept while it is open) and by the export
// report (for one conformity check, built-ins and user presets); GUI thread
// only. A list that may save writes its changes to the user file when it is
// destroyed, so two lists open at once do not undo each other's edits.
class ALoudnessPresets
{
public:
	/* `builtin_only`: only the built-ins, and the user file is left alone */
	explicit ALoudnessPresets (bool builtin_only);
	~ALoudnessPresets ();

	/* the first preset with the same targets is copied into `p` */
	bool find_preset (CLoudnessPreset& p) const;
	/* adds a preset, or replaces the user preset of that name */
	// (false for a report preset, or when a preset with the same targets exists)
	bool push_back (CLoudnessPreset const&);
	/* removes a user preset with these targets (of that name, if there is one);
	 * built-ins stay */
	bool erase (CLoudnessPreset const&);
	bool erase (unsigned long index);

	size_t size () const { return _presets.size (); }
	ALoudnessPreset const& operator[] (size_t i) const;
	std::vector<ALoudnessPreset>::const_iterator begin () const { return _presets.begin (); }
	std::vector<ALoudnessPreset>::const_iterator end () const { return _presets.end (); }

	// "loudness-presets" in the user configuration folder
	static std::string user_file ();

	/* whether the list holds changes for the user file */
	bool modified () const { return !_changed.empty () || !_removed.empty (); }

private:
	std::vector<ALoudnessPreset> _presets;
	// false for a built-ins-only list; a list that may save writes its changes
	// when it is destroyed
	bool _can_save;
	/* user presets (by label) this list added or replaced, and removed */
	std::set<std::string> _changed;
	std::set<std::string> _removed;
	void note_changed (std::string const&);
	void note_removed (std::string const&);
	// merges this list's changes into the file as it is now; false when the
	// file cannot be read or written (a warning is logged)
	bool save () const;
};
