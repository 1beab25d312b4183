#pragma once

/* The comment window of one track or bus; at most one per route, found by
 * every view of the route in the route's window slots. The text goes to the
 * route as it is typed and when the window is hidden; comments changed
 * elsewhere show here. The master bus's window also offers the session
 * option that shows its comment when the session is next loaded. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "zelt/signals.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class Route;
class SessionConfiguration;
}

/* Made with new by a view of the route (RouteUI's comment commands, the route
 * properties box) when the route's slot is empty, and deleted by the
 * destructor of any view of the route (RouteUI). It holds the route (a shared
 * pointer) while it lives. */
class RouteCommentEditor : public VelmorWindow
{
public:
	RouteCommentEditor (std::shared_ptr<VELMOR::Route>);
	~RouteCommentEditor () override;

	/* Titles the window "<route>: Comment Editor", loads the route's
	 * comment and presents it. */
	void open ();
	void toggle ();
	/* Writes the text to the route when it differs (on every edit and
	 * when the window hides). */
	void commit_change ();
	/* The route's comment changed: the text follows, unless it holds that
	 * comment already (so the cursor stays put after one's own edit). */
	void comment_changed ();

	Gtk::TextView& text_view () { return _comment_area; }
	/* the master bus's "Show this comment on next session load" box; null
	 * for other routes */
	Gtk::CheckButton* master_bus_option () const { return _master_bus_option; }

private:
	Gtk::TextView _comment_area;
	Gtk::ScrolledWindow _scroller;
	Gtk::VBox _vbox;
	Gtk::CheckButton* _master_bus_option;
	bool _ignore_change;
	std::shared_ptr<VELMOR::Route> _route;
	ZELT::ScopedConnectionList _connections;

	/* the box follows the session's option */
	void master_bus_option_changed (VELMOR::SessionConfiguration const&);
};
