#pragma once

/* "Plugin Crashed": a plug-in crashed the program while it was being started in
 * an earlier run (the engine knows it from the mark that run left). It names the
 * plug-in, says that it is not started again, and offers to open the session in
 * safe mode, with all plug-ins disabled ("Open in Safe Mode" / "Open Normally").
 * Asked once for each such crash, before the next session opens. */

#include <string>
#include <vector>

#include "velmor/plugins/plugin_start_mark.h"

#include "windows/velmor_message_dialog.h"

// Made only through offer_safe_mode, on its stack; GUI thread only.
class PluginCrashDialog : public VelmorMessageDialog
{
public:
	PluginCrashDialog (Gtk::Window* parent, std::vector<VELMOR::PluginStartMark::Entry> const& crashed);

	/* Asks about the plug-ins that crashed the program while they were started and
	 * that the user has not heard of; when the user takes safe mode, the engine's
	 * disable-all-plug-ins flag is set. True when safe mode was chosen; nothing is
	 * shown (false) when there is nothing to tell or safe mode is on already. */
	static bool offer_safe_mode (Gtk::Window* parent);
};
