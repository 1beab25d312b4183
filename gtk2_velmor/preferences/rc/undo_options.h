#pragma once

/* The undo-history row: how many commands the editor keeps, and how many are
 * saved with the session. */

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/spinbutton.h>

#include "preferences/options/option_editor_component.h"

namespace VELMOR {
class RCConfiguration;
}

// A row of the preferences; GUI thread only.
class UndoOptions : public OptionEditorComponent
{
public:
	// the engine's configuration, not owned
	UndoOptions (VELMOR::RCConfiguration*);

	// the boxes and spin buttons follow "history-depth" (0: unlimited),
	// "save-history" and "save-history-depth"; what they announce meanwhile
	// is not the user's (a ticked limit would store 16, a spin clamps) and
	// is not written back
	void parameter_changed (std::string const&) override;
	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return _limit_undo_button; }

	Gtk::CheckButton& limit_undo_button () { return _limit_undo_button; }
	Gtk::SpinButton& limit_undo_spin () { return _limit_undo_spin; }
	Gtk::CheckButton& save_undo_button () { return _save_undo_button; }
	Gtk::SpinButton& save_undo_spin () { return _save_undo_spin; }

private:
	// limiting on starts at 16 commands, off stores 0 (no limit); the spin
	// button sets the number
	void limit_undo_toggled ();
	void limit_undo_changed ();
	// whether the history is saved with the session, and how many commands of it
	void save_undo_toggled ();
	// the spin button's number of commands saved with the session
	void save_undo_changed ();

	// not owned
	VELMOR::RCConfiguration* _rc_config;
	Gtk::CheckButton _limit_undo_button;
	// numbers of commands
	Gtk::Adjustment _limit_undo_adjustment;
	Gtk::SpinButton _limit_undo_spin;
	Gtk::CheckButton _save_undo_button;
	Gtk::Adjustment _save_undo_adjustment;
	Gtk::SpinButton _save_undo_spin;
};
