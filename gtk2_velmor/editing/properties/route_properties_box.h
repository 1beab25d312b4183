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

#include "plugins/windows/plugin_panel_strip.h"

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
	std::vector<GenericPluginUI*> const& panels () const { return _panels.panels (); }
	bool refill_pending () const { return _panels.rebuild_pending (); }

protected:
	void session_going_away () override;

private:
	void drop_route ();
	void fill_processors ();
	void add_processor_to_display (std::weak_ptr<VELMOR::Processor>);
	void update_name ();

	std::shared_ptr<VELMOR::Route> _route;
	Gtk::Frame _name_frame;
	Gtk::Label _name_label;
	Gtk::ScrolledWindow _scroller;
	Gtk::HBox _box;
	Gtk::Label _no_plugins_label;
	PluginPanelStrip _panels;
	ZELT::ScopedConnectionList _route_connections;
	std::shared_ptr<int> _alive;
};
