/*
 * Builds an unmanaged popup with an icon beside wrapped text, and brings it to the front so that
 * clicks and keys still reach the windows beneath.
 */
#include "windows/passive_notice.h"

#include <gdk/gdk.h>
#include <gtkmm/stock.h>

PassiveNotice::PassiveNotice (Glib::ustring const& message, Gtk::Window* over)
	: Gtk::Window (Gtk::WINDOW_POPUP)
	, _row (false, 12)
	, _icon (Gtk::Stock::DIALOG_INFO, Gtk::ICON_SIZE_DIALOG)
{
	set_name ("PassiveNotice");
	set_accept_focus (false);
	set_focus_on_map (false);
	_message.set_markup (message);
	_message.set_line_wrap (true);
	_row.set_border_width (18);
	_row.pack_start (_icon, false, false);
	_row.pack_start (_message, true, true);
	_frame.set_shadow_type (Gtk::SHADOW_OUT);
	_frame.add (_row);
	add (_frame);
	_frame.show_all ();
	if (over) {
		set_transient_for (*over);
		set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
	} else {
		set_position (Gtk::WIN_POS_CENTER);
	}
}

void
PassiveNotice::present ()
{
	// Realizing creates the GDK window without showing it, so the empty input region is in place
	// before the notice first appears.
	realize ();
	/* no part of it takes the pointer: clicks go through to what it covers */
	if (GdkRegion* none = gdk_region_new ()) {
		gdk_window_input_shape_combine_region (get_window ()->gobj (), none, 0, 0);
		gdk_region_destroy (none);
	}
	show ();
	get_window ()->raise ();
}
