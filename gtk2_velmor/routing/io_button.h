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

class IOButton : public IOButtonBase
{
public:
	IOButton (bool input);
	~IOButton ();

	void set_route (std::shared_ptr<VELMOR::Route>, RouteUI*);
	void update () override;

	std::shared_ptr<VELMOR::IO> io () const;
	std::shared_ptr<VELMOR::Track> track () const;
	std::shared_ptr<VELMOR::Route> route () const { return _route; }
	Gtk::Menu& menu () { return _menu; }

private:
	bool button_press (GdkEventButton*);
	bool button_release (GdkEventButton*);
	void button_resized (Gtk::Allocation&);
	void port_connected_or_disconnected (std::weak_ptr<VELMOR::Port>, std::weak_ptr<VELMOR::Port>);
	void port_pretty_name_changed (std::string);
	void maybe_add_bundle_to_menu (std::shared_ptr<VELMOR::Bundle>, VELMOR::DataType);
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
	std::list<std::shared_ptr<VELMOR::Bundle>> _menu_bundles;
	int _ellipsize_width;
};
