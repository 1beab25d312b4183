#include "editing/properties/route_properties_box.h"

#include "zelt/event_loop.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include <algorithm>

#include "config/i18n.h"
#include "config/ui_config.h"
#include "editing/properties/processor_ui_frame.h"
#include "plugins/windows/generic_pluginui.h"

RoutePropertiesBox::RoutePropertiesBox ()
	: Gtk::HBox (false, 4)
	, _box (false, 4)
	, _no_plugins_label (_("No plug-ins"))
	, _panels (_box, [this] () { fill_processors (); }, &_no_plugins_label)
	, _alive (new int (0))
{
	_name_label.set_name ("RoutePropertiesName");
	_name_label.set_alignment (0.5, 0.0);
	_name_label.set_padding (6, 6);
	_name_frame.add (_name_label);
	_name_frame.set_shadow_type (Gtk::SHADOW_ETCHED_IN);
	pack_start (_name_frame, false, false, 0);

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
	_route_connections.drop_connections ();
	_panels.drop ();
	_route.reset ();
}

void
RoutePropertiesBox::set_route (std::shared_ptr<VELMOR::Route> r, bool force)
{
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
			                                    _panels.queue_rebuild ();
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
	_panels.rebuild ();
}

void
RoutePropertiesBox::update_name ()
{
	_name_label.set_text (_route ? _route->name () : std::string ());
}

void
RoutePropertiesBox::fill_processors ()
{
	if (_route) {
		_route->foreach_processor ([this] (std::weak_ptr<VELMOR::Processor> p) { add_processor_to_display (p); });
	}
	if (_panels.panels ().empty ()) {
		_no_plugins_label.show ();
		_box.set_size_request (-1, -1);
	} else {
		_no_plugins_label.hide ();
		/* as tall as the tallest editor with its frame, within bounds */
		const float u = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
		int h = (int) (100 * u);
		for (GenericPluginUI* ui : _panels.panels ()) {
			h = std::max (h, (int) (34.f * u + (float) ui->get_preferred_height ()));
		}
		_box.set_size_request (-1, std::min (h, (int) (300 * u)));
	}
}

void
RoutePropertiesBox::add_processor_to_display (std::weak_ptr<VELMOR::Processor> wp)
{
	std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (wp.lock ());
	if (!pi || pi->is_channelstrip () || !pi->display_to_user () || !pi->plugin (0)) {
		return;
	}
	GenericPluginUI* ui = _panels.add_panel (pi);
	if (!ui) {
		return;
	}
	ProcessorUIFrame* f = new ProcessorUIFrame (_route, pi, ui);
	_box.pack_start (*f, false, false, 0);
	f->show ();
}
