#pragma once

#include <string>

#include "velmor/music/musical_mode.h"

class XMLNode;

namespace VELMOR {

/* What a track does with notes outside its key (a set of bits; at most one
 * of the three forcing choices is set). */
enum KeyEnforcementPolicy {
	NoKeyEnforcement = 0x00,
	/* ghost notes and drawn notes outside the key are dimmed */
	DimNonScaleNotes = 0x01,
	/* mouse edits may not create notes outside the key */
	NoNonScaleMouseEdits = 0x02,
	/* a note edited off the key moves to the next lower, the next higher or
	 * the nearest note of the key */
	ForceNextLower = 0x08,
	ForceNextHigher = 0x10,
	ForceNearest = 0x20,
	/* the note lanes mark the rows outside the key */
	ShowScaleInBackground = 0x40,
};

inline KeyEnforcementPolicy operator| (KeyEnforcementPolicy a, KeyEnforcementPolicy b) { return KeyEnforcementPolicy ((int) a | (int) b); }

/* A musical key: a root and a mode. The root is in tones of the mode's
 * tuning system (for twelve tones a MIDI note number; only its place in the
 * octave matters). */
class MusicalKey
{
public:
	MusicalKey (float root, MusicalMode const& mode);
	MusicalKey (float root, std::string const& mode_name);

	float root () const { return _root; }
	MusicalMode const& mode () const { return _mode; }
	std::string const& mode_name () const { return _mode.name (); }
	TuningSystem tuning () const { return _mode.tuning (); }

	/* Whether the MIDI note is one of the key's tones (every note is, when
	 * the mode has no steps). */
	bool in_key (int note) const;
	/* The note an edit that asks for `note` gets under `policy`: the note
	 * itself when it is in the key or nothing is enforced, the next lower,
	 * higher or nearest note of the key when forcing, and -1 when the note
	 * may not be made (outside 0 to 127, refused by the policy, or no note of
	 * the key in that direction). */
	int conform_midi_note (int note, KeyEnforcementPolicy policy) const;

	bool operator== (MusicalKey const& o) const { return _root == o._root && _mode == o._mode; }
	bool operator!= (MusicalKey const& o) const { return !(*this == o); }

	static const char* state_node_name;
	XMLNode& get_state () const;
	/* A key read from a saved node, or null when it holds none. */
	static MusicalKey* from_state (XMLNode const&);

private:
	float _root;
	MusicalMode _mode;
};

} /* namespace VELMOR */
