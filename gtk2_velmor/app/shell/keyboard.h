#pragma once

/* The program's keyboard handler: the editing modifiers of the editors and
 * drags, their tests, and the choice of the key-binding file. */

#include <cstdint>
#include <map>
#include <string>

#include "zedor2ezu/keyboard.h"

class VELMOR_UI;

// The one keyboard of the program, made by VELMOR_UI at start-up. The editing
// modifiers are static, shared by the whole program. GUI thread only.
class VelmorKeyboard : public Zedor2ezu::Keyboard
{
public:
	explicit VelmorKeyboard (VELMOR_UI&);
	~VelmorKeyboard () override;

	// The base keyboard's state plus the seven editing modifiers (as numbers).
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	// Picks and loads the binding file: the one named on the command line (a
	// style name gets the keyboard layout added, "-us" by default), else the
	// user's own file, else the default; a file not found falls back to the
	// default with a warning.
	void setup_keybindings () override;

	// Each setter also widens the relevant-modifier mask.
	static void set_constraint_modifier (uint32_t);
	static void set_slip_contents_modifier (uint32_t);
	static void set_trim_overlap_modifier (uint32_t);
	static void set_trim_anchored_modifier (uint32_t);
	static void set_fine_adjust_modifier (uint32_t);
	static void set_push_points_modifier (uint32_t);
	static void set_note_size_relative_modifier (uint32_t);

	static uint32_t constraint_modifier () { return constraint_mod; }
	static uint32_t slip_contents_modifier () { return slip_contents_mod; }
	static uint32_t trim_overlap_modifier () { return trim_overlap_mod; }
	static uint32_t trim_anchored_modifier () { return trim_anchored_mod; }
	static uint32_t fine_adjust_modifier () { return fine_adjust_mod; }
	static uint32_t push_points_modifier () { return push_points_mod; }
	static uint32_t note_size_relative_modifier () { return note_size_relative_mod; }

	// Snap, snap-delta: whether the state holds that modifier and not the other
	// one (unless one modifier includes the other).
	static bool indicates_snap (uint32_t state);
	static bool indicates_snap_delta (uint32_t state);
	// Copy: the state holds the copy modifier and is not exactly the constraint
	// modifier; constraint: the same the other way round.
	static bool indicates_copy (uint32_t state);
	static bool indicates_constraint (uint32_t state);

	/* 4 extend, 2 toggle, 0 set (the engine's selection operations). */
	static int selection_type (uint32_t state);

	// Adds name (file name without suffix) to path for every binding file on the
	// configuration search path; the first file of a name found stays.
	static void find_bindings_files (std::map<std::string, std::string>&);

	/* The name of the user's own binding file for an engine revision. */
	static std::string user_keybindings_file_name (std::string const& revision);

	/* Adds the seven editing modifiers to the relevant-modifier mask. */
	static void reset_relevant_modifier_key_mask ();

	/* The file `setup_keybindings` picked (empty when none was loaded). */
	static std::string const& loaded_binding_file () { return _loaded_file; }

private:
	VELMOR_UI& ui;

	static uint32_t constraint_mod;
	static uint32_t slip_contents_mod;
	static uint32_t trim_overlap_mod;
	static uint32_t trim_anchored_mod;
	static uint32_t fine_adjust_mod;
	static uint32_t push_points_mod;
	static uint32_t note_size_relative_mod;

	static std::string _loaded_file;
	sigc::connection _mask_connection;
};
