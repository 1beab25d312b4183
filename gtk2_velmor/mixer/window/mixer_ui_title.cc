/* The title of the mixer's own window: the session's name (its snapshot's
 * when that differs), "*" in front while there are unsaved changes, then
 * "Mixer" and the program's name. */

#include <string>

#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "velmor/session/session.h"

#include "zedor2ezu/window_title.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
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
