#pragma once

/* The input or output button of a strip: its label says what the route's
 * input or output is connected to; a left click offers what it may be
 * connected to, a right click opens the routing grid. */

#include <list>
#include <memory>

#include <gtkmm/menu.h>

#include "routing/io_button_base.h"

namespace VELMOR {
class Bundle;
class IO;
class Port;
class Route;
class Track;
}

class RouteUI;

// Made by each mixer strip (input and output) and each cue-page strip; it
// follows the engine's connections, port names and the session's bundles
// through the GUI loop.
class IOButton : public IOButtonBase
{
public:
	// `input`: the button of the route's input, else of its output.
	IOButton (bool input);
	~IOButton ();

	// Follows the route's IO, the engine's connections and port names and the
	// session's bundles (GUI thread); a route removed from its session closes
	// the menu and is let go. A null route leaves the button unbound.
	void set_route (std::shared_ptr<VELMOR::Route>, RouteUI*);
	void update () override;

	// the route's input or output; null without a route
	std::shared_ptr<VELMOR::IO> io () const;
	// the route as a track; null for a bus
	std::shared_ptr<VELMOR::Track> track () const;
	std::shared_ptr<VELMOR::Route> route () const { return _route; }
	Gtk::Menu& menu () { return _menu; }

private:
	// A first-button press opens the menu of what the IO may be connected to;
	// nothing while the engine is stopped, or while the route's armed track
	// records. A right-button release opens the routing grid.
	bool button_press (GdkEventButton*);
	bool button_release (GdkEventButton*);
	void button_resized (Gtk::Allocation&);
	void port_connected_or_disconnected (std::weak_ptr<VELMOR::Port>, std::weak_ptr<VELMOR::Port>);
	void port_pretty_name_changed (std::string);
	// A bundle enters the menu when it goes the other way with the route's
	// channel count and is not the route's own other side (nor, for a route
	// other than the master, the monitor's input).
	void maybe_add_bundle_to_menu (std::shared_ptr<VELMOR::Bundle>, VELMOR::DataType);
	// The menu's entries act only on the route they were made for, while it is
	// still shown here and still in its session (`acts_on`): connecting to a
	// bundle alone, disconnecting, adding a port, opening the grid.
	void bundle_chosen (std::weak_ptr<VELMOR::Route>, std::weak_ptr<VELMOR::Bundle>);
	void disconnect (std::weak_ptr<VELMOR::Route>);
	void add_port (std::weak_ptr<VELMOR::Route>, VELMOR::DataType);
	void edit_configuration (std::weak_ptr<VELMOR::Route>);
	void build_menu ();
	void route_going_away ();
	bool acts_on (std::shared_ptr<VELMOR::Route> const&) const;

	bool _input;
	std::shared_ptr<VELMOR::Route> _route;
	RouteUI* _route_ui;
	Gtk::Menu _menu;
	// the bundles the menu offers
	std::list<std::shared_ptr<VELMOR::Bundle>> _menu_bundles;
	int _ellipsize_width;
};
