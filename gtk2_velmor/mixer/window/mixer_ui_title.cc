/* The mixer's own window: its title (the session's name, its snapshot's
 * when that differs, "*" in front while there are unsaved changes, then
 * "Mixer" and the program's name), what it puts back each time it is shown,
 * and full screen. */

#include <string>

#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "velmor/session/session.h"

#include "zedor2ezu/window_title.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

void
Mixer_UI::update_title ()
{
	Gtk::Window* own = GUIShell::page_own_window ? GUIShell::page_own_window ("mixer") : nullptr;
	if (!own) {
		/* in the main window's tabs */
		return;
	}
	if (_session) {
		std::string name = _session->snap_name () != _session->name () ? _session->snap_name () : _session->name ();
		if (_session->dirty ()) {
			name = "*" + name;
		}
		Zedor2ezu::WindowTitle title (name);
		title += S_("Window|Mixer");
		title += Glib::get_application_name ();
		own->set_title (title.get_string ());
	} else {
		Zedor2ezu::WindowTitle title (S_("Window|Mixer"));
		title += Glib::get_application_name ();
		own->set_title (title.get_string ());
	}
}

Gtk::Window*
Mixer_UI::own_window_in_use ()
{
	Gtk::Window* own = GUIShell::page_own_window ? GUIShell::page_own_window ("mixer") : nullptr;
	/* (the window stays made when the page goes back into the tabs) */
	return own && _contents.get_toplevel () == own ? own : nullptr;
}

void
Mixer_UI::own_window_shown ()
{
	/* showing everything showed the group tabs too */
	parameter_changed ("show-group-tabs");
	for (MixerStrip* strip : _strips) {
		if (strip->has_width ()) {
			strip->set_width_enum (strip->get_width_enum (), strip->width_owner ());
		}
	}
	_strip_pane_filler.grab_focus ();
}

void
Mixer_UI::maximise_mixer_space ()
{
	Gtk::Window* own = own_window_in_use ();
	if (!own || _maximised) {
		return;
	}
	own->fullscreen ();
	_maximised = true;
}

void
Mixer_UI::restore_mixer_space ()
{
	Gtk::Window* own = own_window_in_use ();
	if (!own || !_maximised) {
		return;
	}
	own->unfullscreen ();
	_maximised = false;
}
