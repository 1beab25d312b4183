#pragma once

/* The key-binding set and the modifier keys (and for three clicks the mouse
 * button) the editor's gestures test. Every choice goes straight into the
 * keyboard state, which is kept with the key bindings. */

#include <gtkmm/adjustment.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/spinbutton.h>

#include "preferences/options/option_editor_mini_page.h"

// A row of the preferences' keyboard page; GUI thread only. It reads the
// keyboard state anew in set_state_from_config (no option key announces it).
class KeyboardOptions : public OptionEditorMiniPage
{
public:
	KeyboardOptions ();
	~KeyboardOptions () override;

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override;
	// the grid sits under the page's heading, indented like the other rows
	void add_to_page (OptionEditorPage*) override;

	/* one choice of the modifier lists: its name and its mask of X11
	 * modifier bits (Shift 1, Control 4, Alt = Mod1 8, Super = Mod4 64) */
	struct ModifierChoice {
		char const* name;
		uint32_t modifier;
	};
	static ModifierChoice const modifier_choices[13];

	/* the gestures, in the order of the grid */
	// Edit, Delete and InsertNote pair a modifier with a mouse button; the
	// others are modifiers tested when a drag or trim begins or while it runs
	enum Gesture {
		Edit, Delete, InsertNote, Copy, SlipContents, Constraint, PushPoints,
		TrimAnchored, NoteSizeRelative, Snap, SnapDelta, TrimOverlap, FineAdjust,
		NumGestures
	};
	Gtk::ComboBoxText& modifier_combo (Gesture g) { return *_combos[g]; }
	// the key-binding sets; choosing one loads and saves it as the bindings
	Gtk::ComboBoxText& layout_combo () { return _keyboard_layout_selector; }
	// the mouse buttons of the edit, delete (1 to 12) and insert-note clicks
	Gtk::Adjustment& edit_button () { return _edit_button_adjustment; }
	Gtk::Adjustment& delete_button () { return _delete_button_adjustment; }
	Gtk::Adjustment& insert_note_button () { return _insert_note_button_adjustment; }
	/* the modifier the keyboard holds for a gesture */
	// (set_modifier_of writes it into the keyboard state)
	static uint32_t modifier_of (Gesture);

	// every gesture's modifier and button back to the program's defaults
	void reset_to_defaults ();

private:
	// a choice in a gesture's list sets that gesture's modifier in the keyboard state
	void modifier_chosen (Gesture);
	void bindings_changed ();
	static void set_modifier_of (Gesture, uint32_t);

	Gtk::ComboBoxText _keyboard_layout_selector;
	// one modifier list per gesture (managed by the page)
	Gtk::ComboBoxText* _combos[NumGestures];
	Gtk::Adjustment _delete_button_adjustment;
	Gtk::SpinButton _delete_button_spin;
	Gtk::Adjustment _edit_button_adjustment;
	Gtk::SpinButton _edit_button_spin;
	Gtk::Adjustment _insert_note_button_adjustment;
	Gtk::SpinButton _insert_note_button_spin;
	// the reset row's heading and button (owned)
	OptionEditorComponent* _reset_heading;
	OptionEditorComponent* _reset_button;
};
