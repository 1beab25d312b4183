#include "dialogs/session/missing_plugin_dialog.h"

#include <algorithm>

#include "zelt/compose.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"

MissingPluginDialog::MissingPluginDialog (Gtk::Window& parent, VELMOR::Session* s, std::list<std::string> const& plugins, bool cache_valid)
	: VelmorDialog (parent, _("Missing Plugins"), true, false)
{
	set_position (Gtk::WIN_POS_CENTER);
	set_session (s);

	std::string m = _("This session contains the following plugins that cannot be found on this system:\n\n");
	for (auto const& p : plugins) {
		m += Zedor2ezu::markup_escape_text (p) + "\n";
	}
	m += _("\nThose plugins will be replaced with inactive stubs until the session is reloaded.\n");

	if (cache_valid) {
		m += _("It is recommended that you install missing, re-scan updated plugins, and re-load the session.\n");
		add_button (_("OK"), Gtk::RESPONSE_OK);
		set_default_response (Gtk::RESPONSE_OK);
	} else {
		m += _("Third party plugins have not yet been indexed.");
		m += "\n";
		m += ZELT::string_compose (_("Scan %1 plugins now?"), _("AudioUnit and VST"));
		add_button (_("Yes"), Gtk::RESPONSE_YES);
		add_button (_("No"), Gtk::RESPONSE_NO);
		set_default_response (Gtk::RESPONSE_YES);
	}

	_text.set_markup (m);
	/* a reason may be a long line (the plug-in's path, the loader's words): the
	 * text wraps at a width that keeps the dialog and its buttons on the screen */
	_text.set_line_wrap (true);
	_text.set_size_request (std::min (900, std::max (320, get_screen ()->get_width () - 200)), -1);
	get_vbox ()->pack_start (_text, false, false);
	show_all ();
}
