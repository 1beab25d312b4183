/*
 * Shows one route at a time: it holds a shared pointer to the route, listens to three of its
 * signals and builds a framed GenericPluginUI for each plug-in insert that qualifies. set_route
 * clears the old route through drop_route, connects the new one and fills the strip at once. Later
 * processor changes go through a single pending idle callback to refill_processors, which tears
 * the panels down and builds them anew. The end of the session, destruction and the route's
 * DropReferences signal also pass through drop_route.
 */
#include "editing/route_properties_box.h"

#include <glib.h>

#include "zelt/event_loop.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "config/ui_config.h"
#include "plugins/generic_pluginui.h"

RoutePropertiesBox::RoutePropertiesBox ()
	: Gtk::HBox (false, 4)
	, _box (false, 4)
	, _no_plugins_label (_("No plug-ins"))
	, _idle_refill_processors_id (-1)
	, _alive (new int (0))
{
	_name_label.set_name ("RoutePropertiesName");
	_name_label.set_alignment (0.5, 0.0);
	_name_label.set_padding (6, 6);
	_name_frame.add (_name_label);
	_name_frame.set_shadow_type (Gtk::SHADOW_ETCHED_IN);
	pack_start (_name_frame, false, false, 0);

	// With vertical scrolling off, the scroller takes its height from _box, so the size request
	// made in refill_processors sets the height of the strip.
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.add (_box);
	_box.pack_start (_no_plugins_label, false, false, 6);
	pack_start (_scroller, true, true, 0);
	show_all ();
}

RoutePropertiesBox::~RoutePropertiesBox ()
{
	drop_route ();
	_alive.reset ();
}

void
RoutePropertiesBox::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
}

void
RoutePropertiesBox::session_going_away ()
{
	drop_route ();
	update_name ();
	SessionHandlePtr::session_going_away ();
}

void
RoutePropertiesBox::drop_route ()
{
	// Disconnecting comes first, so that no route signal can ask for another refill while the
	// panels are torn down.
	_route_connections.drop_connections ();
	drop_plugin_uis ();
	// The idle callback holds a bare `this`, so a pending one must go before the pane does.
	// Looking the source up first avoids GLib's warning about an unknown id.
	if (_idle_refill_processors_id >= 0) {
		if (GSource* src = g_main_context_find_source_by_id (g_main_context_default (), _idle_refill_processors_id)) {
			g_source_destroy (src);
		}
		_idle_refill_processors_id = -1;
	}
	_route.reset ();
}

void
RoutePropertiesBox::set_route (std::shared_ptr<VELMOR::Route> r, bool force)
{
	// A null route leaves the current one on show. With force the same route is rebuilt; the
	// by-value `r` keeps it alive while drop_route lets go of _route.
	if (!r || (r == _route && !force)) {
		return;
	}
	drop_route ();
	_route = r;

	/* the changes may come from any thread; the token keeps a call queued
	 * before our destruction from reaching a dead pane */
	std::weak_ptr<int> alive (_alive);
	_route->PropertyChanged.connect (_route_connections, ZELT::invalidator (*this),
	                                 [this, alive] (ZELT::PropertyChange const& what) {
		                                 if (!alive.expired () && what.contains (VELMOR::Properties::name)) {
			                                 update_name ();
		                                 }
	                                 },
	                                 ZELT::EventLoop::get_event_loop_for_thread ());
	_route->processors_changed.connect (_route_connections, ZELT::invalidator (*this),
	                                    [this, alive] (VELMOR::RouteProcessorChange) {
		                                    if (!alive.expired ()) {
			                                    idle_refill_processors ();
		                                    }
	                                    },
	                                    ZELT::EventLoop::get_event_loop_for_thread ());
	_route->DropReferences.connect (_route_connections, ZELT::invalidator (*this),
	                                [this, alive] () {
		                                if (!alive.expired ()) {
			                                drop_route ();
			                                update_name ();
		                                }
	                                },
	                                ZELT::EventLoop::get_event_loop_for_thread ());
	update_name ();
	refill_processors ();
}

void
RoutePropertiesBox::update_name ()
{
	_name_label.set_text (_route ? _route->name () : std::string ());
}

void
RoutePropertiesBox::idle_refill_processors ()
{
	// Of three changes in a row, the first stores an id and the other two find it and queue
	// nothing, so one rebuild serves them all.
	if (_idle_refill_processors_id < 0) {
		_idle_refill_processors_id = (int) g_idle_add_full (110, &RoutePropertiesBox::_idle_refill_processors, this, nullptr);
	}
}

int
RoutePropertiesBox::_idle_refill_processors (void* arg)
{
	static_cast<RoutePropertiesBox*> (arg)->refill_processors ();
	// FALSE makes GLib remove the source, in step with the -1 that refill_processors has just
	// stored; a stale id would block later refills.
	return FALSE;
}

void
RoutePropertiesBox::refill_processors ()
{
	drop_plugin_uis ();
	if (_route) {
		_route->foreach_processor ([this] (std::weak_ptr<VELMOR::Processor> p) { add_processor_to_display (p); });
	}
	if (_proc_uis.empty ()) {
		_no_plugins_label.show ();
		_box.set_size_request (-1, -1);
	} else {
		_no_plugins_label.hide ();
		const float scale = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
		int h = (int) (scale * 100);
		// The tallest panel decides, within limits that grow with the scale. At scale 1 a
		// preferred height of 150 gives 180, one of 40 stays at the floor of 100, and one of 400
		// gives 430, cut to 300.
		for (GenericPluginUI* ui : _proc_uis) {
			h = std::max (h, (int) (scale * 30.f + (float) ui->get_preferred_height ()));
		}
		_box.set_size_request (-1, std::min ((int) (scale * 300), h));
	}
	_idle_refill_processors_id = -1;
}

void
RoutePropertiesBox::add_processor_to_display (std::weak_ptr<VELMOR::Processor> wp)
{
	std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (wp.lock ());
	// An expired pointer or a processor that is no plug-in insert ends up as a null `pi` and is
	// skipped here too.
	if (!pi || pi->is_channelstrip () || !pi->display_to_user () || !pi->plugin (0)) {
		return;
	}
	GenericPluginUI* ui = new GenericPluginUI (std::static_pointer_cast<VELMOR::PlugInsertBase> (pi), true, true);
	if (ui->input_rows ().empty () && ui->output_rows ().empty ()) {
		delete ui;
		return;
	}
	_proc_uis.push_back (ui);
	// Neither the frame nor the panel is handed to GTK to manage; drop_plugin_uis deletes both.
	Gtk::Frame* f = new Gtk::Frame (pi->name ());
	f->add (*ui);
	_box.pack_start (*f, false, false, 0);
	f->show_all ();
}

void
RoutePropertiesBox::drop_plugin_uis ()
{
	for (Gtk::Widget* w : _box.get_children ()) {
		if (w == &_no_plugins_label) {
			continue;
		}
		w->hide ();
		_box.remove (*w);
		// Taking the panel out of its frame before the frame is deleted leaves it whole for the
		// loop below, which deletes it through _proc_uis.
		if (Gtk::Bin* b = dynamic_cast<Gtk::Bin*> (w)) {
			if (b->get_child ()) {
				b->remove ();
			}
		}
		delete w;
	}
	for (GenericPluginUI* ui : _proc_uis) {
		ui->stop_updating (nullptr);
		delete ui;
	}
	_proc_uis.clear ();
}
