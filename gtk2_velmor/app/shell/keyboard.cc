/*
 * Holds the editing modifiers as static masks, saves and restores them through one table of
 * property names and mask pointers, tests event states against them, and chooses the key-binding
 * file to load. The constructor hooks the mask update to a signal, so that changes to the relevant
 * modifiers bring these masks in again. The file choice goes through a name from the command line,
 * the user's file and the default, and then resolves that name to an existing path before loading.
 */
#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/string_convert.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/util/revision.h"

#include "program/command_line.h"
#include "app/shell/keyboard.h"
#include "program/program.h"
#include "config/ui_config.h"

using namespace std;
using Zedor2ezu::Keyboard;

// These are the values until saved state or a setter replaces them. Two modifiers may share a
// value: slip contents and trim anchored both start as Primary plus Tertiary, so one key state
// matches both and the caller's context has to tell them apart.
uint32_t VelmorKeyboard::constraint_mod = Keyboard::PrimaryModifier;
uint32_t VelmorKeyboard::slip_contents_mod = Keyboard::PrimaryModifier | Keyboard::TertiaryModifier;
uint32_t VelmorKeyboard::trim_overlap_mod = Keyboard::TertiaryModifier;
uint32_t VelmorKeyboard::trim_anchored_mod = Keyboard::PrimaryModifier | Keyboard::TertiaryModifier;
uint32_t VelmorKeyboard::fine_adjust_mod = Keyboard::PrimaryModifier | Keyboard::SecondaryModifier;
uint32_t VelmorKeyboard::push_points_mod = Keyboard::PrimaryModifier | Keyboard::Level4Modifier;
uint32_t VelmorKeyboard::note_size_relative_mod = Keyboard::TertiaryModifier;

std::string VelmorKeyboard::_loaded_file;

namespace {

// The mask points at the static member itself, so one table serves both for saving and for
// restoring.
struct ModifierProperty {
	const char* name;
	uint32_t* mask;
};

}

/* the saved properties, in their order */
#define MODIFIER_PROPERTIES                                                      \
	ModifierProperty props[] = {                                             \
		{ "constraint-modifier", &constraint_mod },                      \
		{ "slip-contents-modifier", &slip_contents_mod },                \
		{ "trim-overlap-modifier", &trim_overlap_mod },                  \
		{ "trim-anchored-modifier", &trim_anchored_mod },                \
		{ "fine-adjust-modifier", &fine_adjust_mod },                    \
		{ "push-points-modifier", &push_points_mod },                    \
		{ "note-size-relative-modifier", &note_size_relative_mod },      \
	}

VelmorKeyboard::VelmorKeyboard (VELMOR_UI& u)
	: ui (u)
{
	// The slot is a static function and holds no object, so nothing ends the connection by itself;
	// the destructor has to do it.
	_mask_connection = RelevantModifierKeysChanged.connect (sigc::ptr_fun (&VelmorKeyboard::reset_relevant_modifier_key_mask));
	// Connecting does not run the slot, so the current masks are added here once.
	reset_relevant_modifier_key_mask ();
}

VelmorKeyboard::~VelmorKeyboard ()
{
	_mask_connection.disconnect ();
}

void
VelmorKeyboard::reset_relevant_modifier_key_mask ()
{
	// The old mask is part of the result, so this only adds bits: a modifier's former bits stay
	// when its value changes.
	RelevantModifierKeyMask = RelevantModifierKeyMask | constraint_mod | slip_contents_mod | trim_overlap_mod
	                          | trim_anchored_mod | fine_adjust_mod | push_points_mod | note_size_relative_mod;
}

XMLNode&
VelmorKeyboard::get_state () const
{
	XMLNode* node = &Keyboard::get_state ();
	// The macro expands inside a member function because the table takes the addresses of private
	// members.
	MODIFIER_PROPERTIES;
	for (auto const& p : props) {
		node->set_property (p.name, ZELT::uint32_to_string (*p.mask));
	}
	return *node;
}

int
VelmorKeyboard::set_state (XMLNode const& node, int version)
{
	MODIFIER_PROPERTIES;
	for (auto const& p : props) {
		std::string text;
		// A property that is absent or does not parse leaves the modifier at its present value, so
		// state lacking some of the names still loads.
		if (node.get_property (p.name, text)) {
			uint32_t v;
			if (ZELT::string_to_uint32 (text, v)) {
				*p.mask = v;
			}
		}
	}
	// The result is the base class's alone; an unreadable modifier value does not make the restore
	// fail.
	return Keyboard::set_state (node, version);
}

// The qualified call runs the base class's function, not the one of the same name in this class,
// which is connected to RelevantModifierKeysChanged.
#define MOD_SETTER(fn, var)              \
	void VelmorKeyboard::fn (uint32_t m) \
	{                                    \
		var = m;                         \
		Keyboard::reset_relevant_modifier_key_mask (); \
	}

MOD_SETTER (set_constraint_modifier, constraint_mod)
MOD_SETTER (set_slip_contents_modifier, slip_contents_mod)
MOD_SETTER (set_trim_overlap_modifier, trim_overlap_mod)
MOD_SETTER (set_trim_anchored_modifier, trim_anchored_mod)
MOD_SETTER (set_fine_adjust_modifier, fine_adjust_mod)
MOD_SETTER (set_push_points_modifier, push_points_mod)
MOD_SETTER (set_note_size_relative_modifier, note_size_relative_mod)

bool
VelmorKeyboard::indicates_snap (uint32_t state)
{
	const bool contains_s = modifier_state_contains (state, snap_mod);
	const bool contains_d = modifier_state_contains (state, snap_delta_mod);
	// Settles overlapping modifiers in favour of the larger. With snap as A and snap-delta as A+B,
	// the state A+B holds both, but snap does not include snap-delta, so this gives false and
	// indicates_snap_delta gives true. With unrelated modifiers both held, neither test passes.
	const bool s_contains_d = modifier_state_contains (snap_mod, snap_delta_mod);
	return contains_s && (!contains_d || s_contains_d);
}

bool
VelmorKeyboard::indicates_snap_delta (uint32_t state)
{
	const bool contains_d = modifier_state_contains (state, snap_delta_mod);
	const bool contains_s = modifier_state_contains (state, snap_mod);
	const bool d_contains_s = modifier_state_contains (snap_delta_mod, snap_mod);
	return contains_d && (!contains_s || d_contains_s);
}

bool
VelmorKeyboard::indicates_copy (uint32_t state)
{
	// The exact match lets the other meaning win when one modifier is part of the other: with copy
	// as A and constraint as A+B, the state A+B is a constraint and not a copy.
	return modifier_state_contains (state, CopyModifier) && !modifier_state_equals (state, constraint_mod);
}

bool
VelmorKeyboard::indicates_constraint (uint32_t state)
{
	return modifier_state_contains (state, constraint_mod) && !modifier_state_equals (state, CopyModifier);
}

int
VelmorKeyboard::selection_type (uint32_t state)
{
	// Both tests want an exact match, so a further relevant modifier held down gives a plain set.
	if (modifier_state_equals (state, RangeSelectModifier)) {
		return 4; /* extend */
	} else if (modifier_state_equals (state, PrimaryModifier)) {
		return 2; /* toggle */
	}
	return 0; /* set */
}

void
VelmorKeyboard::find_bindings_files (map<string, string>& files)
{
	vector<string> found;
	ZELT::Searchpath spath = VELMOR::velmor_config_search_path ();
	ZELT::find_files_matching_pattern (found, spath, string_compose ("*%1", binding_filename_suffix));

	for (auto const& path : found) {
		string name = ZELT::basename_nosuffix (path);
		files.insert (make_pair (name, path)); /* the first one found stays */
	}
}

string
VelmorKeyboard::user_keybindings_file_name (string const& revision)
{
	string name = ZELT::downcase (string (PROGRAM_NAME));
	string::size_type pos = revision.find ('-');
	// Only the part before the first hyphen is used: "8.4-12-gabc" adds "-8.4" to the name.
	// Without a hyphen, or with one in first place, the name carries no revision.
	if (pos != string::npos && pos > 0) {
		name += "-" + revision.substr (0, pos);
	}
	return name + binding_filename_suffix;
}

void
VelmorKeyboard::setup_keybindings ()
{
	// A copy, since the name is extended and replaced below.
	string keybindings_path = VELMOR_COMMAND_LINE::keybindings_path;
	const string default_bindings = string_compose ("%1%2", UIConfiguration::instance ().get_default_bindings (), binding_filename_suffix);

	// Insertion never replaces an entry, so without clearing, a repeated call would keep old
	// paths.
	binding_files.clear ();
	find_bindings_files (binding_files);

	user_keybindings_path = Glib::build_filename (VELMOR::user_config_directory (-1), user_keybindings_file_name (VELMOR::revision));

	if (Glib::file_test (user_keybindings_path, Glib::FILE_TEST_EXISTS)) {
		binding_files.insert (make_pair (string (_("your own")), user_keybindings_path));
	}

	if (!keybindings_path.empty () && keybindings_path.find (binding_filename_suffix) == string::npos) {
		/* a style name: add the keyboard layout */
		const char* layout = getenv ("VELMOR_KEYBOARD_LAYOUT");
		// A variable that is set but empty counts as unset. The style "foo" becomes "foo-de" with
		// the layout "de" and "foo-us" with none, each followed by the suffix.
		if (layout && layout[0]) {
			keybindings_path += "-" + string (layout);
		} else {
			keybindings_path += "-us";
		}
		keybindings_path += binding_filename_suffix;
	}

	if (keybindings_path.empty () && Glib::file_test (user_keybindings_path, Glib::FILE_TEST_EXISTS)) {
		keybindings_path = user_keybindings_path;
	}

	if (keybindings_path.empty ()) {
		keybindings_path = default_bindings;
	}

	_loaded_file.clear ();

	// Runs at most twice: a failed lookup either switches to the default or, if the default was
	// what failed, reports an error and returns with _loaded_file empty.
	while (true) {
		if (Glib::path_is_absolute (keybindings_path)) {
			if (Glib::file_test (keybindings_path, Glib::FILE_TEST_EXISTS)) {
				break;
			}
			if (keybindings_path == default_bindings) {
				ZELT::error << string_compose (_("Default keybindings not found - %1 will be hard to use!"), PROGRAM_NAME) << endmsg;
				return;
			}
			keybindings_path = default_bindings;
		} else {
			string full;
			if (ZELT::find_file (VELMOR::velmor_config_search_path (), keybindings_path, full)) {
				// Keeps the full path, so that _loaded_file tells which directory of the search
				// path supplied the file.
				keybindings_path = full;
				break;
			}
			if (keybindings_path == default_bindings) {
				ZELT::error << string_compose (_("Default keybindings not found - %1 will be hard to use!"), PROGRAM_NAME) << endmsg;
				return;
			}
			ZELT::warning << string_compose (_("Key bindings file \"%1\" not found. Default bindings used instead"), keybindings_path) << endmsg;
			keybindings_path = default_bindings;
		}
	}

	_loaded_file = keybindings_path;
	load_keybindings (keybindings_path);
}
