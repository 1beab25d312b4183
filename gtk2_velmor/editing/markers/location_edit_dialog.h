#pragma once

/* The small modal dialog that renames a marker, range or arrangement
 * section ("Rename ...") or edits it ("Edit ..."): in edit mode it also
 * holds the MIDI scene change (program, bank and channel, shown from 1)
 * sent when playback passes the location. Accepting applies the name,
 * stripped of surrounding white space, and the scene change, optionally
 * as one undo step; cancelling changes nothing. */

#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "widgets/dialogs.h"

namespace VELMOR {
class Location;
class Session;
}

/* Run by the marker menus' "Rename..." and "Edit..."; it lives on the
 * caller's stack. */
class LocationEditDialog : public VelmorWidgets::Prompter
{
public:
	LocationEditDialog (VELMOR::Session&, VELMOR::Location&, bool edit);

	/* "Rename Marker", "Edit Range", "Rename Arrangement Section", ... */
	static std::string title_for (VELMOR::Location const&, bool edit);
	/* runs the dialog; true when accepted (and applied) */
	bool run_and_apply (bool with_command);
	/* applies what the dialog holds */
	void apply (bool with_command);

	/* the scene change's widgets (edit mode) */
	Gtk::SpinButton& program_spinner () { return _program_spinner; }
	Gtk::SpinButton& bank_spinner () { return _bank_spinner; }
	Gtk::SpinButton& channel_spinner () { return _channel_spinner; }
	Gtk::CheckButton& use_scene_change_button () { return _use_scene_change; }

private:
	void build_scene_change_area ();
	void scene_value_changed ();
	void use_scene_change_toggled ();

	VELMOR::Session& _session;
	VELMOR::Location& _location;
	bool _edit;

	Gtk::Adjustment _program_adjustment;
	Gtk::Adjustment _bank_adjustment;
	Gtk::Adjustment _channel_adjustment;
	Gtk::SpinButton _program_spinner;
	Gtk::SpinButton _bank_spinner;
	Gtk::SpinButton _channel_spinner;
	Gtk::Label _heading;
	Gtk::Label _program_label;
	Gtk::Label _bank_label;
	Gtk::Label _channel_label;
	Gtk::HBox _program_row;
	Gtk::HBox _bank_row;
	Gtk::HBox _channel_row;
	Gtk::HBox _use_row;
	Gtk::CheckButton _use_scene_change;
	Gtk::VBox _scene_box;
};
