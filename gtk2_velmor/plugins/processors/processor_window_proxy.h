#pragma once

/* The window proxies of a route's processors: one editor-window proxy per
 * editable processor and one pin-manager proxy per plug-in insert. They are
 * kept with the processor (not with a processor box), outlive the boxes and
 * rows that made them, and delete themselves and their windows when the
 * engine drops the processor. */

#include <memory>
#include <string>

#include "zelt/signals.h"

#include "windows/window_manager.h"

class ProcessorBox;
class PluginUIWindow;

namespace VELMOR {
class Processor;
class PluginInsert;
}

/* Made by a processor box for each editable processor it shows (not the
 * channel strip's own sections or internal sends) when it has none yet, and
 * handed to the processor (attach) and the window manager, which saves its
 * geometry with the session. The box pointer is only used while the box is
 * alive. */
class ProcessorWindowProxy : public WM::ProxyBase
{
public:
	// the box only gives the title's route and the window to centre on; it may go first
	ProcessorWindowProxy (std::string const& name, ProcessorBox*, std::weak_ptr<VELMOR::Processor>);
	~ProcessorWindowProxy () override;

	/* the proxy of a processor (null when it has none); a proxy left from
	 * a processor that went without saying so, whose address a new one
	 * took, is deleted here */
	static ProcessorWindowProxy* find (std::shared_ptr<VELMOR::Processor> const&);
	/* keeps `proxy` with the processor, gives it the window state saved
	 * with the session and registers it with the window manager */
	static void attach (std::shared_ptr<VELMOR::Processor> const&, ProcessorWindowProxy* proxy);

	// the processor's window, made when create is set: a send, return or insert
	// window, else the plug-in's editor window (custom or generic as chosen);
	// null when the processor is gone. Switching custom mode drops the old window.
	Gtk::Window* get (bool create = false) override;
	// none: the window has its processor's session from its making
	VELMOR::SessionHandlePtr* session_handle () override;
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
	/* A plug-in GUI of its own window (external) leaves the plug-in window
	 * hidden: whether it shows is the GUI's own visibility then, also in
	 * the saved state and for toggling. */
	bool visible () const override;
	bool fully_visible () const override;
	void toggle () override;

	/* the plug-in's own editor (true) or the generic controls */
	// takes effect at the next get or show
	void set_custom_ui_mode (bool use_custom) { _want_custom = use_custom; }
	bool custom_ui_mode () const { return _is_custom; }
	// shows (making if needed) the window of the chosen kind; the toggle form
	// (false) hides an existing one that is shown. The processor's window
	// requests come here.
	void show_the_right_window (bool show_not_toggle = true);

	std::shared_ptr<VELMOR::Processor> processor () const { return _processor.lock (); }

private:
	// the engine dropped the processor: the proxy deletes itself (and its window)
	// once the GUI idles
	void processor_going_away ();
	/* the plug-in window's X window was destroyed from outside */
	void window_gone ();
	/* the window was hidden: by "plugin-gui-behavior", the plug-in's own
	 * GUI may be let go once the GUI idles */
	void window_hidden ();
	/* the window held is of the other kind than wanted: it goes, and the
	 * next one is not given its size */
	void drop_for_kind_change ();
	// the processor is on an audio track that is frozen
	bool on_frozen_track (std::shared_ptr<VELMOR::Processor> const&) const;
	// the plug-in window held, when its GUI is an external one
	PluginUIWindow* external_window () const;

	ProcessorBox* _processor_box;
	std::weak_ptr<VELMOR::Processor> _processor;
	bool _is_custom = true;
	bool _want_custom = true;
	int _plugin_type = -1; // the plug-in's type, for a plug-in insert
	sigc::connection _hidden_connection;
	sigc::connection _idle_drop_connection;
	ZELT::ScopedConnectionList _connections;
	/* the processor's requests to toggle, show and hide its window */
	ZELT::ScopedConnectionList _ui_connections;
};

/* Made by a processor box for each plug-in insert it shows when the insert
 * has none yet, and kept with the insert (attach); the pin window is made on
 * the first get (create) and goes with the proxy when the engine drops the
 * insert. */
class PluginPinWindowProxy : public WM::ProxyBase
{
public:
	PluginPinWindowProxy (std::string const& name, std::weak_ptr<VELMOR::PluginInsert>);
	~PluginPinWindowProxy () override;

	/* As ProcessorWindowProxy's find and attach, for pin windows. */
	static PluginPinWindowProxy* find (std::shared_ptr<VELMOR::PluginInsert> const&);
	static void attach (std::shared_ptr<VELMOR::PluginInsert> const&, PluginPinWindowProxy*);

	// the plug-in's pin manager window (null when the insert is gone)
	Gtk::Window* get (bool create = false) override;
	VELMOR::SessionHandlePtr* session_handle () override;
	std::shared_ptr<VELMOR::PluginInsert> insert () const { return _pi.lock (); }

private:
	void processor_going_away ();
	std::weak_ptr<VELMOR::PluginInsert> _pi;
	ZELT::ScopedConnectionList _connections;
};
