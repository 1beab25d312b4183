/*
 * Warns at start-up that a plug-in brought the program down and turns the answer into the engine's
 * disable-all-plug-ins flag. offer_safe_mode drives it: it fetches the crash entries, runs the
 * dialog on its own stack and sets the flag, while text_of builds the message.
 */
#include "zelt/compose.h"

#include "velmor/plugins/plugin_types.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "dialogs/session/plugin_crash_dialog.h"

namespace {

std::string
text_of (std::vector<VELMOR::PluginStartMark::Entry> const& crashed)
{
	std::string names;
	// Each entry begins with its own line break, so the list can follow "the last time:" directly,
	// however many entries there are.
	for (auto const& e : crashed) {
		names += ZELT::string_compose ("\n    \"%1\" (%2, %3)", e.name, VELMOR::plugin_type_name (e.type), e.path);
	}
	return ZELT::string_compose (_("%1 went down while it was starting a plug-in, the last time:%2\n\n"
	                               "It is not started again until it is updated (or scanned again from the Plugin Manager), and a session that uses it opens with it disabled.\n\n"
	                               "Open the session in safe mode, with all plug-ins disabled?"),
	                             PROGRAM_NAME, names);
}

} // namespace

PluginCrashDialog::PluginCrashDialog (Gtk::Window* parent, std::vector<VELMOR::PluginStartMark::Entry> const& crashed)
	: VelmorMessageDialog (parent, text_of (crashed), false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true)
{
	set_title (_("Plugin Crashed"));
	set_position (parent ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
	add_button (_("Open Normally"), Gtk::RESPONSE_REJECT);
	add_button (_("Open in Safe Mode"), Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
}

bool
PluginCrashDialog::offer_safe_mode (Gtk::Window* parent)
{
	if (VELMOR::Session::get_disable_all_loaded_plugins ()) {
		return false;
	}
	std::vector<VELMOR::PluginStartMark::Entry> const crashed = VELMOR::PluginStartMark::untold ();
	if (crashed.empty ()) {
		return false;
	}
	// A hidden parent cannot be centred on, so it is dropped and the constructor centres on the
	// screen.
	if (parent && !parent->get_visible ()) {
		parent = 0;
	}
	PluginCrashDialog d (parent, crashed);
	// Closing the window is not ACCEPT either, so it counts as opening normally.
	if (d.run () != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	VELMOR::Session::set_disable_all_loaded_plugins (true);
	return true;
}
