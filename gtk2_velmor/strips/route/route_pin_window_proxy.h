#pragma once

/* The window proxy of a route's pin-connection window: made by a view of the
 * route and kept in the route's window slots; it makes the window on first
 * demand and deletes the window and itself when the route goes away. */

#include <memory>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "windows/window_manager.h"

namespace VELMOR {
class Route;
}

/* Made by RouteUI (maybe_add_route_print_mgr) when the route has none in its
 * window slots, given the session's saved window state and registered with
 * the window manager. The engine's going-away signal may come from another
 * thread; the proxy goes on the GUI thread. */
class RoutePinWindowProxy : public WM::ProxyBase
{
public:
	RoutePinWindowProxy (std::string const& name, std::shared_ptr<VELMOR::Route>);
	~RoutePinWindowProxy () override;

	Gtk::Window* get (bool create = false) override;
	VELMOR::SessionHandlePtr* session_handle () override;
	void route_going_away ();

private:
	std::weak_ptr<VELMOR::Route> _route;
	ZELT::ID _route_id;
	ZELT::ScopedConnection _going_away_connection;
};
