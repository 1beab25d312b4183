#pragma once

/* "Tracks and Busses": one route at a time. On the left every route of the
 * session; on the right the chosen route's name over its input grid, its
 * output grid and its processors, beside an editor of the processor last
 * chosen among them (a send, a return, a plug-in's controls, a port insert).
 * The window follows the engine: routes that come, are renamed or go, the
 * shown route's processors, dropped processors and plug-ins, the shown
 * track's freeze state and the end of the session. */

#include <list>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/util/types.h"

#include "widgets/containers.h"

#include "windows/velmor_window.h"
#include "plugins/processors/processor_selection.h"

namespace VELMOR {
class Processor;
class Route;
struct RouteProcessorChange;
typedef std::list<std::shared_ptr<Route>> RouteList;
}

class IOSelector;
class PluginSelector;
class ProcessorBox;

// Made on first use by the main window's window list; GUI thread only. Every
// edit in its panes reaches the route at once.
class RouteParams_UI : public VelmorWindow, public ZELT::ScopedConnectionList
{
public:
	RouteParams_UI ();
	~RouteParams_UI () override;

	// Lists the session's routes and follows the routes added later (handed to
	// the GUI thread).
	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	// the mixer's plug-in selector; null without a mixer
	PluginSelector* plugin_selector ();

	/* what the window shows, for the program and its tests */
	std::vector<std::string> route_names () const;
	std::shared_ptr<VELMOR::Route> shown_route () const { return _shown_route; }
	std::shared_ptr<VELMOR::Processor> shown_processor () const { return _shown_processor; }
	Gtk::TreeView& route_list () { return _route_list; }
	Gtk::Notebook& notebook () { return _notebook; }
	std::string title_text () const { return _title_label.get_text (); }
	IOSelector* input_selector () const { return _input_selector; }
	IOSelector* output_selector () const { return _output_selector; }
	ProcessorBox* processor_box () const { return _processor_box; }
	Gtk::Widget* processor_view () const { return _processor_view; }
	Gtk::Menu* track_menu () const { return _track_menu; }

	// Appends the routes, up to the auditioner, and follows their renaming
	// and removal.
	void add_routes (VELMOR::RouteList&);
	// Shows the editor of a send, a return, a plug-in or a port insert picked
	// in the processor box; a processor without one (the fader, a meter)
	// leaves the editor shown as it is, and an internal send or a null
	// processor clears it.
	void redirect_selected (std::shared_ptr<VELMOR::Processor>);
	// The list's context menu: "Add Track or Bus".
	void show_track_menu ();

private:
	// A route per row of the left-hand list: its name and the route.
	struct RouteDisplayModelColumns : public Gtk::TreeModel::ColumnRecord {
		RouteDisplayModelColumns ()
		{
			add (text);
			add (route);
		}
		Gtk::TreeModelColumn<std::string> text;
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::Route>> route;
	};

	// A renamed route is renamed in the list (and in the title when shown).
	void route_property_changed (ZELT::PropertyChange const&, std::weak_ptr<VELMOR::Route>);
	// Drops a route's row; a shown route's grids and editors go with it.
	void route_removed (std::weak_ptr<VELMOR::Route>);
	// Shows the route chosen in the list: its two grids, its processors, and
	// follows its processor changes.
	void route_selected ();
	void update_title ();
	// The input and output grids of the shown route, owned here; cleaning up
	// tells them they are finished and deletes them.
	void setup_io_selector ();
	void cleanup_io_selector ();
	void setup_processor_boxes ();
	void cleanup_processor_boxes ();
	// Deletes the processor's editor (stopping a plug-in editor's updates
	// first when `stop_updates`).
	void cleanup_view (bool stop_updates);
	// Shows no route: its grids, processor boxes and editor gone, the title
	// without its name.
	void forget_shown_route ();
	// Any change of the shown route's processors drops the editor shown.
	void processors_changed (VELMOR::RouteProcessorChange);
	void processor_going_away (std::weak_ptr<VELMOR::Processor>);
	void plugin_going_away (VELMOR::Placement);
	// The processors are insensitive while the shown track is frozen.
	void map_frozen ();
	// Drops what the shown route had: its grids, the editor and the processors.
	void leave_route ();

	RouteDisplayModelColumns _route_display_columns;
	Gtk::TreeView _route_list;
	Glib::RefPtr<Gtk::ListStore> _route_list_model;
	Gtk::ScrolledWindow _route_list_scroller;
	Gtk::Frame _route_list_frame;
	Gtk::VBox _list_vpacker;
	Gtk::VBox _right_vpacker;
	Gtk::HBox _notebook_packer;
	VelmorWidgets::Pane _list_pane;
	Gtk::Label _title_label;
	Gtk::Notebook _notebook;
	Gtk::Frame _input_frame;
	Gtk::Frame _output_frame;
	VelmorWidgets::Pane _processor_pane;

	// the processor box, the editor shown and the two grids: owned here
	ProcessorBox* _processor_box;
	Gtk::Widget* _processor_view;
	IOSelector* _input_selector;
	IOSelector* _output_selector;
	ProcessorSelection _processor_selection;

	std::shared_ptr<VELMOR::Route> _shown_route;
	std::shared_ptr<VELMOR::Processor> _shown_processor;

	ZELT::ScopedConnection _processors_connection;
	ZELT::ScopedConnection _view_drop_connection;
	ZELT::ScopedConnectionList _freeze_connections;

	// owned here, built on first use
	Gtk::Menu* _track_menu;
};
