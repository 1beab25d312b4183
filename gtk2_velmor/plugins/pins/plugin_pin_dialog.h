#pragma once

/* The pin configuration window, in two forms:
 * - of one plug-in insert: its pin editor, in a free-standing window (the
 *   processor box opens one per insert);
 * - of a route: in one scrolled column, a pin editor for every plug-in of
 *   the route and a name row for every other processor shown to people, in
 *   processor order, rebuilt as the route's processors change; when the
 *   route goes the window is left empty with its last title. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class PluginInsert;
class Processor;
class Route;
class Session;
struct RouteProcessorChange;
}

class PluginPinWidget;

// Made and kept by the window proxies (the insert's pin-manager proxy, the
// route's); GUI thread only. The engine's changes arrive through the GUI loop.
class PluginPinDialog : public VelmorWindow
{
public:
	PluginPinDialog (std::shared_ptr<VELMOR::PluginInsert>);
	PluginPinDialog (std::shared_ptr<VELMOR::Route>);
	~PluginPinDialog () override;

	/* stored; a session (not none) goes on to every editor */
	void set_session (VELMOR::Session*) override;

	/* the pin editors in the order of their rows */
	std::vector<std::shared_ptr<PluginPinWidget>> const& editors () const { return _editors; }
	/* the first editor: the one of a single insert's window */
	PluginPinWidget& widget () { return *_editors.front (); }
	/* route form: the rows from the top, an editor's as "pins: <insert name>",
	 * a name row's as its label */
	std::vector<std::string> rows () const;
	Gtk::ScrolledWindow* scrolled_area () const { return _scroller; }

private:
	/* the title follows the name of the insert or route */
	void property_changed (ZELT::PropertyChange const&);
	void route_processors_changed (VELMOR::RouteProcessorChange);
	// the insert or route dropped its references: the window lets go of it
	void going_away ();
	/* the editors, out of what they are packed in first */
	void drop_editors ();
	/* everything the window holds of the insert or route */
	void let_go ();
	/* the column is rebuilt (or emptied, when the route went) only while no
	 * editor is inside a handler that shows a warning: otherwise it waits */
	bool editor_reporting () const;
	void rebuild ();
	void schedule_pending ();
	bool run_pending ();
	// a pin editor for a plug-in (not a channel strip section), a name row for
	// another processor shown to people; hidden processors are skipped
	void add_processor (std::weak_ptr<VELMOR::Processor>);
	// the scroller asks for the column's first height, up to a maximum
	void map_height (Gtk::Allocation&);
	Gtk::VBox* new_column ();

	Gtk::ScrolledWindow* _scroller = nullptr;
	Gtk::VBox* _column = nullptr;
	std::shared_ptr<VELMOR::PluginInsert> _pi;
	std::shared_ptr<VELMOR::Route> _route;
	// owned here; the column only packs them
	std::vector<std::shared_ptr<PluginPinWidget>> _editors;
	ZELT::ScopedConnectionList _connections;
	bool _height_mapped = false;
	bool _rebuild_pending = false;
	bool _going_pending = false;
	sigc::connection _pending_idle;
};
