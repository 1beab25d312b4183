#pragma once

/* The window proxy of a route's pin-connection window: made by a view of the
 * route and kept in the route's window slots; it makes the window on first
 * demand and deletes the window and itself when the route goes away. */

#include <memory>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "config/window_manager.h"

namespace VELMOR {
class Route;
}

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
