#pragma once

/* The window of one plug-in insert that is not a track's processor (a
 * region's effect, an I/O plug-in): made when first shown, with the plug-in's own editor or
 * the generic controls as last asked for, that choice kept as "custom-ui"
 * beside the window's geometry. Its owner registers it with the window
 * manager; the proxy deletes itself and its window when the insert goes
 * away. GUI thread only. */

#include <memory>
#include <string>

#include <sigc++/connection.h>

#include "zelt/signals.h"

#include "windows/window_manager.h"

namespace VELMOR {
class PlugInsertBase;
}

/* Made by the region effects box and the I/O plug-in strips when a plug-in's
 * window is first asked for, given the state saved with the plug-in (or with
 * the session's windows) and registered with the window manager there. */
class PluginWindowProxy : public WM::ProxyBase, public ZELT::ScopedConnectionList
{
public:
	// name: the proxy's key in the window manager's state; title: the first part
	// of the window title
	PluginWindowProxy (std::string const& name, std::string const& title, std::weak_ptr<VELMOR::PlugInsertBase>);
	~PluginWindowProxy () override;

	// the window (made with create); null when the insert is gone. A window of the
	// other kind than wanted is dropped first, and its saved size with it.
	Gtk::Window* get (bool create = false) override;
	VELMOR::SessionHandlePtr* session_handle () override { return nullptr; }

	/* the plug-in's own editor (true) or the generic controls; set before
	 * show_the_right_window () */
	void set_custom_ui_wanted (bool yn) { _custom_ui_wanted = yn; }
	bool custom_ui_wanted () const { return _custom_ui_wanted; }
	/* the kind of the window that exists or was built last */
	bool custom_ui_shown () const { return _custom_ui_shown; }
	/* a window of the other kind goes; then the window is toggled */
	void show_the_right_window ();

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* "<title>: <name> (by <maker>) [<type>]" */
	std::string generate_processor_title (std::shared_ptr<VELMOR::PlugInsertBase>) const;

	/* Whether closing the plug-in's own editor of a plug-in of that type
	 * destroys it (at the next idle) rather than hiding it, as the option
	 * "plugin-gui-behavior" says; never for a Lua plug-in. Every plug-in
	 * window's proxy asks this. */
	static bool closing_destroys_gui (int plugin_type);

private:
	void plugin_going_away ();
	// a region effect's or I/O plug-in's editor closed: its window is dropped (at
	// idle) when the plug-in GUI option says so for that plug-in type; Lua and
	// generic ones stay
	void window_closed (int plugin_type);

	std::weak_ptr<VELMOR::PlugInsertBase> _insert;
	std::string _title;
	bool _custom_ui_shown;
	bool _custom_ui_wanted;
	sigc::connection _unmap_connection;
	sigc::connection _deferred_drop_connection;
};
