/*
 * Ties a list of routes to a set of panes rebuilt for whichever route is selected. A selection
 * change reaches route_selected, which takes the old panes down, stores the new route in
 * _shown_route and then builds, since the setup methods read that member. A processor picked in
 * the box goes to redirect_selected, which swaps the editor beside it. Engine signals are handled
 * on the GUI loop, and the cleanup methods null the pointers they delete, so calling them again
 * does nothing.
 */
#include "routing/route_params_ui.h"

#include <iostream>

#include <gtkmm/menuitem.h>

#include "zelt/transmitter.h"

#include "zedor2ezu/window_title.h"

#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/send_ui.h"
#include "plugins/windows/generic_pluginui.h"
#include "routing/io_selector.h"
#include "routing/port_insert_ui.h"

using namespace VELMOR;

RouteParams_UI::RouteParams_UI ()
	: VelmorWindow (_("Tracks and Busses"))
	, _list_pane (true)
	, _processor_pane (true)
	, _processor_box (nullptr)
	, _processor_view (nullptr)
	, _input_selector (nullptr)
	, _output_selector (nullptr)
	, _track_menu (nullptr)
{
	_notebook.set_show_tabs (true);
	_notebook.set_show_border (true);
	_notebook.set_name ("InspectorNotebook");

	_route_list_model = Gtk::ListStore::create (_route_display_columns);
	_route_list.set_model (_route_list_model);
	_route_list.append_column (_("Tracks/Busses"), _route_display_columns.text);
	if (Gtk::CellRendererText* cell = dynamic_cast<Gtk::CellRendererText*> (_route_list.get_column_cell_renderer (0))) {
		// Shortens a long name at its beginning, so its end stays readable.
		cell->property_ellipsize () = Pango::ELLIPSIZE_START;
	}
	_route_list.set_name ("RouteParamsListDisplay");
	_route_list.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	_route_list.set_reorderable (false);
	_route_list.set_size_request (75, -1);
	_route_list.set_headers_visible (true);
	// The header must be clickable for signal_clicked, connected below, to open the track menu.
	_route_list.set_headers_clickable (true);

	_route_list_scroller.add (_route_list);
	_route_list_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_route_list_frame.set_name ("RouteSelectBaseFrame");
	_route_list_frame.set_shadow_type (Gtk::SHADOW_IN);
	_route_list_frame.add (_route_list_scroller);
	_list_vpacker.pack_start (_route_list_frame, true, true);

	_input_frame.set_shadow_type (Gtk::SHADOW_NONE);
	_output_frame.set_shadow_type (Gtk::SHADOW_NONE);
	_notebook.append_page (_input_frame, _("Inputs"));
	_notebook.append_page (_output_frame, _("Outputs"));
	_notebook.append_page (_processor_pane, _("Plugins, Inserts & Sends"));
	_title_label.set_name ("RouteParamsTitleLabel");
	update_title ();

	_right_vpacker.pack_start (_title_label, false, false);
	_notebook_packer.pack_start (_notebook, true, true);
	_right_vpacker.pack_start (_notebook_packer, true, true);
	_list_pane.add (_list_vpacker);
	_list_pane.add (_right_vpacker);
	add (_list_pane);

	set_name ("RouteParamsWindow");
	set_default_size (620, 370);
	set_wmclass (X_("velmor_route_parameters"), "Praxel");

	_route_list.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &RouteParams_UI::route_selected));
	_route_list.get_column (0)->signal_clicked ().connect (sigc::mem_fun (*this, &RouteParams_UI::show_track_menu));

	add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::BUTTON_RELEASE_MASK);
	show_all ();
}

RouteParams_UI::~RouteParams_UI ()
{
	// The route signals are cut before the panes are deleted, so their handlers are not connected
	// while the window comes apart. _processors_connection is not in the list dropped here and
	// gets its own call.
	drop_connections ();
	_processors_connection.disconnect ();
	cleanup_view (true);
	cleanup_io_selector ();
	cleanup_processor_boxes ();
	delete _track_menu;
}

PluginSelector*
RouteParams_UI::plugin_selector ()
{
	return GUIShell::plugin_selector ? GUIShell::plugin_selector () : nullptr;
}

std::vector<std::string>
RouteParams_UI::route_names () const
{
	std::vector<std::string> out;
	for (Gtk::TreeModel::Row const& row : _route_list_model->children ()) {
		out.push_back (row[_route_display_columns.text]);
	}
	return out;
}

/* ---- the route list */

void
RouteParams_UI::add_routes (RouteList& routes)
{
	for (std::shared_ptr<Route> const& r : routes) {
		/* the auditioner and what comes after it in one announcement are not
		 * routes a user edits */
		if (r->presentation_info ().flags () & PresentationInfo::Auditioner) {
			break;
		}
		Gtk::TreeModel::Row row = *_route_list_model->append ();
		row[_route_display_columns.text] = r->name ();
		// The row holds a strong reference, so a listed route stays alive until its row is erased.
		row[_route_display_columns.route] = r;
		// The slots are stored with the route's own signals; a strong reference in them would keep
		// the route alive through itself.
		std::weak_ptr<Route> w (r);
		r->PropertyChanged.connect (*this, ZELT::invalidator (*this), [this, w] (ZELT::PropertyChange const& what) { route_property_changed (what, w); }, gui_loop ());
		r->DropReferences.connect (*this, ZELT::invalidator (*this), [this, w] () { route_removed (w); }, gui_loop ());
	}
}

void
RouteParams_UI::route_property_changed (ZELT::PropertyChange const& what, std::weak_ptr<Route> wr)
{
	std::shared_ptr<Route> r = wr.lock ();
	if (!what.contains (Properties::name) || !r) {
		return;
	}
	bool found = false;
	// A Row refers to the model's row, so assigning through this copy changes the list itself.
	for (Gtk::TreeModel::Row row : _route_list_model->children ()) {
		std::shared_ptr<Route> held = row[_route_display_columns.route];
		if (held == r) {
			row[_route_display_columns.text] = r->name ();
			found = true;
			break;
		}
	}
	if (!found) {
		ZELT::error << _("Display list item for renamed track/bus was not found!") << ZELT::endmsg;
	}
	if (r == _shown_route) {
		update_title ();
	}
}

void
RouteParams_UI::route_removed (std::weak_ptr<Route> wr)
{
	std::shared_ptr<Route> r = wr.lock ();
	if (!r) {
		return;
	}
	for (Gtk::TreeModel::iterator i = _route_list_model->children ().begin (); i != _route_list_model->children ().end (); ++i) {
		std::shared_ptr<Route> held = (*i)[_route_display_columns.route];
		if (held == r) {
			_route_list_model->erase (i);
			break;
		}
	}
	// If erasing the selected row has already changed the selection, route_selected may have
	// dropped the route and this test fails; otherwise the panes are taken down here. The local r
	// keeps the route alive meanwhile.
	if (r == _shown_route) {
		forget_shown_route ();
	}
}

void
RouteParams_UI::show_track_menu ()
{
	if (!_track_menu) {
		_track_menu = new Gtk::Menu;
		_track_menu->set_name ("VelmorContextMenu");
		Gtk::MenuItem* add = Gtk::manage (new Gtk::MenuItem (_("Add Track or Bus")));
		add->signal_activate ().connect ([] () {
			if (GUIShell::add_route) {
				GUIShell::add_route ();
			}
		});
		_track_menu->append (*add);
		_track_menu->show_all ();
	}
	_track_menu->popup (1, gtk_get_current_event_time ());
}

/* ---- the shown route */

void
RouteParams_UI::leave_route ()
{
	// Cut the processor signal before the panes go. _shown_route is left to the caller, which
	// replaces or resets it.
	_processors_connection.disconnect ();
	cleanup_io_selector ();
	cleanup_view (true);
	cleanup_processor_boxes ();
}

void
RouteParams_UI::route_selected ()
{
	Gtk::TreeModel::iterator i = _route_list.get_selection ()->get_selected ();
	if (i) {
		std::shared_ptr<Route> r = (*i)[_route_display_columns.route];
		// GTK may report a selection change while the same row is still selected; returning here
		// keeps the present panes and editor.
		if (r == _shown_route) {
			return;
		}
		if (_shown_route) {
			leave_route ();
		}
		// Must come before the setup calls, which read it and do nothing while it is null.
		_shown_route = r;
		setup_io_selector ();
		setup_processor_boxes ();
		// One connection object serves whichever route is shown; leave_route has already
		// disconnected it from the previous one.
		r->processors_changed.connect (_processors_connection, ZELT::invalidator (*this), [this] (RouteProcessorChange c) { processors_changed (c); }, gui_loop ());
		update_title ();
	} else if (_shown_route) {
		leave_route ();
		_shown_route.reset ();
		_shown_processor.reset ();
		update_title ();
	}
}

void
RouteParams_UI::update_title ()
{
	Zedor2ezu::WindowTitle title (_("Tracks and Busses"));
	if (_shown_route) {
		_title_label.set_text (_shown_route->name ());
		title += _shown_route->name ();
	} else {
		_title_label.set_text (_("No Track or Bus Selected"));
		title += _("No Track or Bus Selected");
	}
	set_title (title.get_string ());
}

/* ---- the routing grids */

void
RouteParams_UI::setup_io_selector ()
{
	// Cleaning up first empties both frames; a Gtk::Frame holds only one child.
	cleanup_io_selector ();
	if (!_session || !_shown_route) {
		return;
	}
	_input_selector = new IOSelector (this, _session, _shown_route->input ());
	_input_frame.add (*_input_selector);
	_input_frame.show_all ();

	_output_selector = new IOSelector (this, _session, _shown_route->output ());
	_output_frame.add (*_output_selector);
	_output_frame.show_all ();
}

void
RouteParams_UI::cleanup_io_selector ()
{
	// The loop goes over the addresses of the two members so that it can null them after the
	// delete. Each selector is first told it finished, with value 0, Cancelled, and is taken out
	// of its frame.
	for (IOSelector** s : { &_input_selector, &_output_selector }) {
		if (!*s) {
			continue;
		}
		(*s)->Finished (PortMatrix::Result (0));
		if (Gtk::Container* parent = (*s)->get_parent ()) {
			parent->remove (**s);
		}
		delete *s;
		*s = nullptr;
	}
}

/* ---- the processors */

void
RouteParams_UI::setup_processor_boxes ()
{
	if (!_session || !_shown_route) {
		return;
	}
	cleanup_processor_boxes ();
	// The lambda looks the plug-in selector up when the box asks, so one that appears later is
	// still found.
	_processor_box = new ProcessorBox (_session, [this] () { return plugin_selector (); }, _processor_selection, nullptr, false);
	_processor_box->set_route (_shown_route);
	if (std::shared_ptr<AudioTrack> t = std::dynamic_pointer_cast<AudioTrack> (_shown_route)) {
		t->FreezeChange.connect (_freeze_connections, ZELT::invalidator (*this), [this] () { map_frozen (); }, gui_loop ());
	}
	_processor_pane.add (*_processor_box);
	_processor_box->ProcessorPicked.connect (sigc::mem_fun (*this, &RouteParams_UI::redirect_selected));
	_processor_box->ProcessorUnpicked.connect (sigc::mem_fun (*this, &RouteParams_UI::redirect_selected));
	_processor_pane.show_all ();
}

void
RouteParams_UI::cleanup_processor_boxes ()
{
	if (!_processor_box) {
		return;
	}
	_processor_pane.remove (*_processor_box);
	delete _processor_box;
	_processor_box = nullptr;
}

void
RouteParams_UI::map_frozen ()
{
	std::shared_ptr<AudioTrack> t = std::dynamic_pointer_cast<AudioTrack> (_shown_route);
	if (t && _processor_box) {
		_processor_box->set_sensitive (t->freeze_state () != Track::Frozen);
	}
}

void
RouteParams_UI::redirect_selected (std::shared_ptr<Processor> p)
{
	if (!p) {
		_shown_processor.reset ();
		update_title ();
		return;
	}
	// This test comes before the one for Send, so an internal send gets no SendUI even if it also
	// casts to Send.
	if (std::dynamic_pointer_cast<InternalSend> (p)) {
		cleanup_view (true);
		_shown_processor.reset ();
		update_title ();
		return;
	}

	Gtk::Widget* view = nullptr;
	std::shared_ptr<Send> send;
	std::shared_ptr<Return> ret;
	std::shared_ptr<PluginInsert> plugin;
	std::shared_ptr<PortInsert> insert;
	GenericPluginUI* plugin_ui = nullptr;
	if ((send = std::dynamic_pointer_cast<Send> (p))) {
		view = new SendUI (this, _session, send);
	} else if ((ret = std::dynamic_pointer_cast<Return> (p))) {
		view = new ReturnUI (this, ret, _session);
	} else if ((plugin = std::dynamic_pointer_cast<PluginInsert> (p))) {
		plugin_ui = new GenericPluginUI (plugin, true, false);
		view = plugin_ui;
	} else if ((insert = std::dynamic_pointer_cast<PortInsert> (p))) {
		view = new PortInsertUI (this, _session, insert);
	}

	if (view) {
		// The old editor goes only once a new one exists. This must also come before the connects
		// below, because cleanup_view disconnects _view_drop_connection and would cut the new
		// editor's signal.
		cleanup_view (true);
		// Weak, so that the slot kept by the processor's signal does not hold the processor alive.
		std::weak_ptr<Processor> w (p);
		if (plugin) {
			/* the plug-in goes with its insert */
			plugin->DropReferences.connect (_view_drop_connection, ZELT::invalidator (*this), [this] () { plugin_going_away (Placement (0)); }, gui_loop ());
			plugin_ui->start_updating (nullptr);
		} else {
			p->DropReferences.connect (_view_drop_connection, ZELT::invalidator (*this), [this, w] () { processor_going_away (w); }, gui_loop ());
		}
		_processor_view = view;
		_processor_pane.add (*_processor_view);
		_processor_pane.show_all ();
	}
	/* a processor without an editor of its own (the fader, a meter) leaves
	 * the editor shown as it is */
	_shown_processor = p;
	update_title ();
}

void
RouteParams_UI::cleanup_view (bool stop_updates)
{
	if (!_processor_view) {
		return;
	}
	// The callers that pass false are the ones reacting to a processor or plug-in being dropped;
	// the others have a plug-in editor's updates stopped before it is deleted.
	if (stop_updates) {
		if (GenericPluginUI* g = dynamic_cast<GenericPluginUI*> (_processor_view)) {
			g->stop_updating (nullptr);
		}
	}
	// Left connected, an old plug-in's later drop could close the editor shown after it.
	_view_drop_connection.disconnect ();
	_processor_pane.remove (*_processor_view);
	delete _processor_view;
	_processor_view = nullptr;
}

void
RouteParams_UI::processors_changed (RouteProcessorChange)
{
	// The kind of change is not looked at: even one that leaves the shown processor in place
	// closes its editor.
	cleanup_view (true);
	_shown_processor.reset ();
}

void
RouteParams_UI::processor_going_away (std::weak_ptr<Processor> wp)
{
	std::shared_ptr<Processor> p = wp.lock ();
	if (!p) {
		return;
	}
	std::cout << "redirect going away" << std::endl;
	if (p == _shown_processor) {
		cleanup_view (false);
		_shown_processor.reset ();
	}
}

void
RouteParams_UI::plugin_going_away (Placement place)
{
	if (place != Placement (0)) {
		return;
	}
	cleanup_view (false);
	_shown_processor.reset ();
}

/* ---- the session */

void
RouteParams_UI::set_session (Session* s)
{
	// The base class call comes first because the code below reads _session.
	VelmorWindow::set_session (s);
	_route_list_model->clear ();
	if (_session) {
		std::shared_ptr<RouteList const> r = _session->get_routes ();
		// add_routes takes a non-const list and the session's is const, so it gets a copy.
		RouteList all (*r);
		add_routes (all);
		/* the list is the announcer's: a copy goes to the GUI thread */
		ZELT::EventLoop* loop = gui_loop ();
		// The slot runs on whichever thread announces the routes. On the GUI thread the rows are
		// added at once; from another they are queued, and mutable lets add_routes take the
		// captured copy by non-const reference.
		_session->RouteAdded.connect_same_thread (_session_connections, [this, loop] (RouteList& rl) {
			if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
				add_routes (rl);
			} else {
				loop->call_slot (ZELT::invalidator (*this), [this, rl] () mutable { add_routes (rl); });
			}
		});
	}
}

void
RouteParams_UI::session_going_away ()
{
	VelmorWindow::session_going_away ();
	// Clearing may unselect the row and so run route_selected, which then drops the route itself;
	// forget_shown_route below can still follow, as the cleanup methods skip null pointers.
	_route_list_model->clear ();
	_processors_connection.disconnect ();
	forget_shown_route ();
}

void
RouteParams_UI::forget_shown_route ()
{
	// The panes built for the route go before the references to it and its processor are dropped.
	cleanup_io_selector ();
	cleanup_view (true);
	cleanup_processor_boxes ();
	_shown_route.reset ();
	_shown_processor.reset ();
	update_title ();
}
