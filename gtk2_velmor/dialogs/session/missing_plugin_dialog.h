#pragma once

/* "Missing Plugins": after a session was loaded, the plug-ins of the session
 * that cannot be found here. When the plug-in index was never built it offers
 * a scan at once (Yes / No), else it only tells (OK). Run modally by the
 * session loader, which then scans and opens the plug-in manager. */

#include <list>
#include <string>

#include <gtkmm/label.h>

#include "windows/velmor_dialog.h"

// Made on the stack by the main window after a load; the answer is the
// dialog's response.
class MissingPluginDialog : public VelmorDialog
{
public:
	// plugins: the names to list; cache_valid: the plug-in index exists (then
	// only OK is offered)
	MissingPluginDialog (Gtk::Window& parent, VELMOR::Session*, std::list<std::string> const& plugins, bool cache_valid);

	Gtk::Label const& text () const { return _text; }

private:
	Gtk::Label _text;
};
