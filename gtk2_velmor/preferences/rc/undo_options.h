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

class UndoOptions : public OptionEditorComponent
{
public:
	UndoOptions (VELMOR::RCConfiguration*);

	void parameter_changed (std::string const&) override;
	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return _limit_undo_button; }

	Gtk::CheckButton& limit_undo_button () { return _limit_undo_button; }
	Gtk::SpinButton& limit_undo_spin () { return _limit_undo_spin; }
	Gtk::CheckButton& save_undo_button () { return _save_undo_button; }
	Gtk::SpinButton& save_undo_spin () { return _save_undo_spin; }

private:
	void limit_undo_toggled ();
	void limit_undo_changed ();
	void save_undo_toggled ();
	void save_undo_changed ();

	VELMOR::RCConfiguration* _rc_config;
	Gtk::CheckButton _limit_undo_button;
	Gtk::Adjustment _limit_undo_adjustment;
	Gtk::SpinButton _limit_undo_spin;
	Gtk::CheckButton _save_undo_button;
	Gtk::Adjustment _save_undo_adjustment;
	Gtk::SpinButton _save_undo_spin;
};
