#pragma once

/* The properties pane of one track or bus below the editor: the route's
 * name, and the generic editors of its plug-ins side by side in a
 * horizontally scrolling strip, rebuilt (once per burst, from an idle
 * callback) whenever the route's processors change. */

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/signals.h"
#include "velmor/session/session_handle.h"

namespace VELMOR {
class Processor;
class Route;
struct RouteProcessorChange;
}
class GenericPluginUI;

class RoutePropertiesBox : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	RoutePropertiesBox ();
	~RoutePropertiesBox () override;

	void set_session (VELMOR::Session*) override;
	/* shows the route, unless it is null, or already shown and not forced */
	void set_route (std::shared_ptr<VELMOR::Route>, bool force = false);
	std::shared_ptr<VELMOR::Route> route () const { return _route; }

	/* what the pane shows (for tests) */
	std::string name_text () const { return _name_label.get_text (); }
	std::vector<GenericPluginUI*> const& panels () const { return _proc_uis; }
	bool refill_pending () const { return _idle_refill_processors_id >= 0; }

protected:
	void session_going_away () override;

private:
	void drop_route ();
	void refill_processors ();
	void idle_refill_processors ();
	static int _idle_refill_processors (void*);
	void add_processor_to_display (std::weak_ptr<VELMOR::Processor>);
	void drop_plugin_uis ();
	void update_name ();

	std::shared_ptr<VELMOR::Route> _route;
	Gtk::Frame _name_frame;
	Gtk::Label _name_label;
	Gtk::ScrolledWindow _scroller;
	Gtk::HBox _box;
	Gtk::Label _no_plugins_label;
	std::vector<GenericPluginUI*> _proc_uis;
	int _idle_refill_processors_id;
	ZELT::ScopedConnectionList _route_connections;
	std::shared_ptr<int> _alive;
};
