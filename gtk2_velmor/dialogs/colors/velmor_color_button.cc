/*
 * Passes the picker's signals on as the button's own: colour changes go to color_selected, the
 * answer to finish.
 */
#include "dialogs/colors/velmor_color_button.h"

#include "zedor2ezu/colors.h"

VelmorColorButton::VelmorColorButton ()
	: _opening (false)
{
	_color_picker.get_colorsel ()->signal_color_changed ().connect (sigc::mem_fun (*this, &VelmorColorButton::color_selected));
	_color_picker.signal_response ().connect (sigc::mem_fun (*this, &VelmorColorButton::finish));
}

void
VelmorColorButton::on_clicked ()
{
	uint32_t const rgba = Zedor2ezu::gdk_color_to_rgba (get_color ());
	Gtk::Window* parent = dynamic_cast<Gtk::Window*> (get_toplevel ());
	// get_toplevel returns the topmost widget even when that is no real window, so such a result
	// is not used as parent.
	if (parent && !parent->get_is_toplevel ()) {
		parent = nullptr;
	}
	/* the picker shows the button's own colour: nothing changed yet */
	_opening = true;
	_color_picker.popup ("", rgba, parent);
	_opening = false;
	// GDK windows exist only once the widgets are realized, hence after popup.
	if (parent && parent->get_window () && _color_picker.get_window ()) {
		_color_picker.get_window ()->set_transient_for (parent->get_window ());
	}
}

void
VelmorColorButton::color_selected ()
{
	if (_opening) {
		return;
	}
	set_color (_color_picker.get_colorsel ()->get_current_color ());
	g_signal_emit_by_name (gobj (), "color-set");
}

void
VelmorColorButton::finish (int response)
{
	if (response != Gtk::RESPONSE_OK) {
		set_color (Zedor2ezu::gdk_color_from_rgba (_color_picker.initial_color ()));
		g_signal_emit_by_name (gobj (), "color-set");
	}
	_color_picker.hide ();
}
