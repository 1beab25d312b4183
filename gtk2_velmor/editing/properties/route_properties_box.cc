/*
 * Shows the properties of one route at a time: a console strip with its sections, insert list and
 * plug-in editors, or, without the console flag, just a name and the editors. Control runs through
 * set_route, which moves the signal connections to the new route, rebuilds the editors through
 * _panels, and creates or rearranges the section canvases. The canvases are made together on first
 * need and dropped together, so a null _slate means that none exist. Handlers of route signals run
 * on the GUI event loop and first check the _alive token. When the shown route goes away,
 * drop_route falls back to the session's master.
 */
#include "editing/properties/route_properties_box.h"

#include <algorithm>
#include <cmath>

#include <glib.h>
#include <gtkmm/menu_elems.h>
#include <gtkmm/stock.h>
#include <gtkmm/window.h>

#include "zelt/event_loop.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "editing/properties/processor_ui_frame.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/sections/praxel_bus_section.h"
#include "mixer/sections/praxel_comp.h"
#include "mixer/sections/praxel_comp_qurn.h"
#include "mixer/sections/praxel_deesser.h"
#include "mixer/sections/praxel_denoiser.h"
#include "mixer/sections/praxel_eq_k7w.h"
#include "mixer/sections/praxel_eq_qurn.h"
#include "mixer/sections/praxel_gate.h"
#include "mixer/sections/praxel_gate_qurn.h"
#include "mixer/sections/praxel_k_meter.h"
#include "mixer/sections/praxel_srnd.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "plugins/processors/processor_box.h"
#include "plugins/windows/generic_pluginui.h"
#include "routing/io_name_rules.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/route/route_comment_editor.h"
#include "strips/route/route_gui_slots.h"
#include "strips/route/route_ui.h"
#include "strips/route/stripable_colour_dialog.h"

using namespace VELMOR;

namespace {

ZELT::EventLoop*
gui_loop ()
{
	return ZELT::EventLoop::get_event_loop_for_thread ();
}

bool
is_master (std::shared_ptr<Route> const& r)
{
	return r && (r->presentation_info ().flags () & PresentationInfo::MasterOut);
}

/* one of the console's numbered mix busses ("Praxel 1" ...), which carry
 * their compressor (and surround send) in the strip itself */
bool
is_mix_bus (std::shared_ptr<Route> const& r)
{
	return r && r->praxel_bus_number () != 0;
}

void
show_or_hide (Gtk::Widget& w, bool yn)
{
	if (yn) {
		w.show ();
	} else {
		w.hide ();
	}
}

void
empty (Gtk::Container& c)
{
	// Callers put the same widgets back or delete them afterwards, so they count on the children
	// outliving this call.
	Zedor2ezu::container_clear (c, false);
}

bool
armed (std::shared_ptr<Route> const& r)
{
	// No route, or a route without a record control, counts as not armed.
	std::shared_ptr<AutomationControl> rec = r ? r->rec_enable_control () : std::shared_ptr<AutomationControl> ();
	return rec && rec->get_value () != 0.0;
}

} // namespace

RoutePropertiesBox::RoutePropertiesBox (bool console_strip)
	: Gtk::HBox (false, 0)
	, _plugin_box (false, 4)
	, _insert_frame (0, false)
	, _strip_row (false, 4)
	, _no_plugins_label (_("No plug-ins"))
	, _panels (_plugin_box, [this] () { refill_processors (); }, &_no_plugins_label)
	, _alive (new int (0))
	, _console_strip (console_strip)
{
	pack_start (_left_column, false, false, 0);
	pack_start (_plugin_scroller, true, true, 4);
	_left_column.pack_start (_strip_row, true, true, 0);
	_left_column.pack_start (_scrollbar_spacer, false, false, 0);

	// The bar is permanently present in the console strip, so its height can be a fixed part of
	// the sums in apply_strip_scale; the plain pane switches to an automatic bar below.
	_plugin_scroller.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_NEVER);
	_plugin_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_plugin_scroller.set_border_width (0);
	Gtk::HBox* scrolled = Gtk::manage (new Gtk::HBox (false, 0));
	scrolled->pack_start (_section_column, false, false, 0);
	scrolled->pack_start (_plugin_box, true, true, 4);
	_plugin_scroller.add (*scrolled);
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_plugin_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
		vp->set_border_width (0);
	}

	// Which of these are visible depends on the kind of route, as decided in set_route and
	// update_layout. Without this flag the show_all calls here and in init_channelstrip would
	// reveal them all.
	for (Gtk::Widget* w : std::vector<Gtk::Widget*> { &_comp_slot, &_gate_slot, &_eq_slot, &_master_column, &_comp_holder, &_srnd_holder }) {
		w->set_no_show_all (true);
	}

	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &RoutePropertiesBox::parameter_changed));
	std::weak_ptr<int> alive (_alive);
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (_mmr_connections, [this, alive] (ZELT::ID id, PraxelMessageReflector::MMRSignal kind, std::string text) {
		if (!alive.expired ()) {
			handle_mmr (id, kind, text);
		}
	});
	if (!_console_strip) {
		_name_label.set_name ("RoutePropertiesName");
		_name_label.set_alignment (0.5, 0.0);
		_name_label.set_padding (6, 6);
		_name_frame.add (_name_label);
		_name_frame.set_shadow_type (Gtk::SHADOW_ETCHED_IN);
		_strip_row.pack_start (_name_frame, false, false, 0);
		_plugin_box.pack_start (_no_plugins_label, false, false, 6);
		_plugin_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	}
	show_all ();
}

RoutePropertiesBox::~RoutePropertiesBox ()
{
	// Expires the token first, so that a handler still queued returns at once instead of touching
	// the widgets taken apart below.
	_alive.reset ();
	_type_connections.drop_connections ();
	_route_connections.drop_connections ();
	_panels.drop ();
	drop_channelstrip ();
	delete _route_ops_menu;
	_mmr_connections.drop_connections ();
	_slate_hold.stop ();
	_ui_connection.disconnect ();
	if (_insert_box) {
		_insert_frame.remove ();
		delete _insert_box;
		_insert_box = nullptr;
	}
}

std::vector<PraxelStripCanvas*>
RoutePropertiesBox::canvases () const
{
	// Lists the canvases that exist: all fifteen after init_channelstrip, none before it or after
	// drop_channelstrip, so loops over the result need no null checks.
	std::vector<PraxelStripCanvas*> v { _slate, _panner, _fader, _bus_strip, _comp, _comp_qurn, _gate, _gate_qurn, _eq, _eq_qurn, _deesser, _denoise, _srnd, _master_comp, _k_meter };
	v.erase (std::remove (v.begin (), v.end (), nullptr), v.end ());
	return v;
}

void
RoutePropertiesBox::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	// The route stays the same here, so force is needed to get past the early return in set_route
	// and work out again whether the surround section shows. With no route yet, set_route does
	// nothing.
	_session->SurroundMasterAddedOrRemoved.connect (_session_connections, ZELT::invalidator (*this), [this] () { set_route (_route, true); }, gui_loop ());
	if (!_console_strip) {
		return;
	}
	// The insert box was built for the session current at the time, so a new session needs a new
	// one.
	if (_insert_box) {
		_insert_frame.remove ();
		delete _insert_box;
		_insert_box = nullptr;
	}
	_insert_frame.set_padding (4);
	// Scales below 1 count as 1. At a scale of 1.5 the frame asks for 216 by 354 pixels;
	// apply_strip_scale replaces this size once the canvases exist.
	const float u = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
	_insert_frame.set_size_request ((int) (144 * u), (int) (236 * u));
	// A pane that is already on screen gets no further map event, so the box is made now;
	// otherwise on_map makes it.
	if (get_mapped ()) {
		make_insert_box ();
	}
}

void
RoutePropertiesBox::on_map ()
{
	Gtk::HBox::on_map ();
	make_insert_box ();
}

ProcessorBox*
RoutePropertiesBox::insert_box ()
{
	// Creates the box even if the pane has not been mapped yet. The result is still null for the
	// plain pane or without a session.
	make_insert_box ();
	return _insert_box;
}

void
RoutePropertiesBox::make_insert_box ()
{
	// Makes repeated calls harmless: on_map, insert_box, set_session and set_route all come here
	// without knowing which of them is first.
	if (!_console_strip || !_session || _insert_box) {
		return;
	}
	/* the mixer's selection and selector, not its strips: a session opened
	 * behind the mixer makes them when the mixer is first shown */
	Mixer_UI* mixer = Mixer_UI::instance_without_strips ();
	// The plug-in selector is asked for inside the lambda, that is, when the box wants it and not
	// while the box is being built.
	_insert_box = new ProcessorBox (_session, [mixer] () { return mixer->plugin_selector (); }, mixer->processor_selection (), nullptr, false);
	_insert_box->show_all ();
	_insert_frame.add (*_insert_box);
	// A route set before the box existed has not reached it, so the route and its frozen state are
	// handed over now.
	if (_route) {
		_insert_box->set_route (_route);
		map_frozen ();
	}
}

void
RoutePropertiesBox::session_going_away ()
{
	SessionHandlePtr::session_going_away ();
	if (_insert_box) {
		_insert_frame.remove ();
	}
	// The editors go before the route they belong to. The insert box is deleted last because
	// drop_route can lead into set_route, which uses _insert_box.
	_panels.drop ();
	drop_route ();
	delete _insert_box;
	_insert_box = nullptr;
}

void
RoutePropertiesBox::set_route (std::shared_ptr<Route> route, bool force)
{
	// A null route leaves the pane as it is; emptying it is the job of drop_route. Setting the
	// route already shown is a no-op unless forced.
	if (!route || (route == _route && !force)) {
		return;
	}
	_route = route;
	// Must come before the new connections are made, which go into the same list; otherwise the
	// previous route's signals would keep changing a pane that shows another route.
	_route_connections.drop_connections ();
	_shown_name = route->name ();
	_name_label.set_text (_shown_name);

	/* the changes may come from any thread; the token keeps a call queued
	 * before our destruction from reaching a dead pane */
	std::weak_ptr<int> alive (_alive);
	// Queued rather than rebuilt at once, so the editors are not torn down from within the signal;
	// set_route itself rebuilds directly further down.
	_route->processors_changed.connect (_route_connections, ZELT::invalidator (*this), [this, alive] (RouteProcessorChange) {
		if (!alive.expired ()) {
			_panels.queue_rebuild ();
		}
	}, gui_loop ());
	_route->DropReferences.connect (_route_connections, ZELT::invalidator (*this), [this, alive] () {
		if (!alive.expired ()) {
			drop_route ();
		}
	}, gui_loop ());
	_route->PropertyChanged.connect (_route_connections, ZELT::invalidator (*this), [this, alive] (ZELT::PropertyChange const& what) {
		if (!alive.expired () && _route && what.contains (Properties::name)) {
			_shown_name = _route->name ();
			_name_label.set_text (_shown_name);
		}
	}, gui_loop ());
	if (std::shared_ptr<AudioTrack> at = std::dynamic_pointer_cast<AudioTrack> (_route)) {
		at->FreezeChange.connect (_route_connections, ZELT::invalidator (*this), [this, alive] () {
			if (!alive.expired ()) {
				map_frozen ();
			}
		}, gui_loop ());
	}

	if (_insert_box) {
		_insert_box->set_route (_route);
	} else if (get_mapped ()) {
		make_insert_box ();
	}
	_panels.rebuild ();
	if (!_console_strip) {
		return;
	}

	// Existing canvases are kept from route to route and only moved, because a mix bus places its
	// compressor and surround section elsewhere.
	if (_slate) {
		update_layout ();
	} else {
		init_channelstrip ();
	}

	for (PraxelStripCanvas* c : std::vector<PraxelStripCanvas*> { _slate, _panner, _fader, _bus_strip, _comp, _comp_qurn, _gate, _gate_qurn, _eq_qurn, _eq, _srnd, _deesser, _denoise }) {
		c->set_route (_route, false);
	}
	/* the master's sections watch the master, whatever the pane shows */
	std::shared_ptr<Route> master = _route->session ().master_out ();
	if (master) {
		_master_comp->set_route (master, false);
		_k_meter->set_route (master, false);
	}

	// Exactly one of the three is true, and the master test wins. The master shows its meter and
	// own compressor, a mix bus keeps only the compressor slot out of the three slots, and other
	// routes show compressor, gate, EQ, de-esser and denoiser. The surround section also needs a
	// surround master in the session.
	const bool m = is_master (_route);
	const bool mix = !m && is_mix_bus (_route);
	const bool other = !m && !mix;
	show_or_hide (*_k_meter, m);
	show_or_hide (*_master_comp, m);
	show_or_hide (*_deesser, other);
	show_or_hide (*_denoise, other);
	show_or_hide (_comp_slot, !m);
	show_or_hide (_gate_slot, other);
	show_or_hide (_eq_slot, other);
	show_or_hide (_master_column, m);
	show_or_hide (*_srnd, _session && !m && _session->surround_master ());

	// Kept apart from _route_connections because these handlers touch the canvases, so drop_route
	// can cut them before it deletes the canvases.
	_type_connections.drop_connections ();
	struct Type {
		std::shared_ptr<AutomationControl> control;
		void (RoutePropertiesBox::*sync) ();
	} const types[] = {
		{ _route->eq_type_control (), &RoutePropertiesBox::sync_eq_type },
		{ _route->comp_type_control (), &RoutePropertiesBox::sync_comp_type },
		{ _route->gate_type_control (), &RoutePropertiesBox::sync_gate_type },
	};
	for (Type const& t : types) {
		if (!t.control) {
			continue;
		}
		// The lambda outlives the table and the loop variable, so it captures a copy of the member
		// pointer. The direct call after connecting applies the current type, as Changed only
		// reports later changes.
		void (RoutePropertiesBox::*sync) () = t.sync;
		t.control->Changed.connect (_type_connections, ZELT::invalidator (*this), [this, alive, sync] (bool, ZELT::Controllable::GroupControlDisposition) {
			if (!alive.expired ()) {
				(this->*sync) ();
			}
		}, gui_loop ());
		(this->*sync) ();
	}
	apply_strip_scale ();
}

void
RoutePropertiesBox::init_channelstrip ()
{
	if (_slate) {
		return;
	}
	_slate = new PraxelStripSlateCanvas;
	_panner = new PraxelStripPannerCanvas;
	_fader = new PraxelStripFaderCanvas (false);
	_bus_strip = new PraxelBusCanvas;
	_comp = new PraxelCompCanvas;
	_comp_qurn = new PraxelCompQurnCanvas;
	_gate = new PraxelGateCanvas;
	_gate_qurn = new PraxelGateQurnCanvas;
	_eq = new PraxelEQCanvas;
	_eq_qurn = new PraxelEQQurnCanvas;
	_deesser = new PraxelDeEsserCanvas;
	_denoise = new PraxelDenoiserCanvas;
	_srnd = new PraxelSrndCanvas;
	_master_comp = new PraxelCompCanvas;
	_k_meter = new Praxel_K_Canvas;

	// Keeps the show_all calls below from showing these; set_route decides on each of them by the
	// kind of route.
	for (Gtk::Widget* w : std::vector<Gtk::Widget*> { _k_meter, _master_comp, _deesser, _denoise, _srnd }) {
		w->set_no_show_all (true);
	}
	empty (_eq_slot);
	empty (_comp_slot);
	empty (_gate_slot);
	_eq_slot.add (*_eq);
	_comp_slot.add (*_comp);
	_gate_slot.add (*_gate);

	_fader_column.pack_start (*_panner, false, false);
	_fader_column.pack_start (*_slate, false, false);
	_fader_column.pack_start (*_fader, false, false);
	_master_column.pack_start (*_k_meter, false, false);
	_master_column.pack_start (*_master_comp, false, false);

	empty (_strip_row);
	_strip_row.pack_start (_fader_column, false, false, 0);
	_strip_row.pack_start (_insert_frame, false, false, 0);
	_strip_row.pack_start (*_bus_strip, false, false, 0);
	_strip_row.pack_start (_master_column, false, false, 0);

	update_layout ();

	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 4));
	// The row gets the two holders instead of the compressor slot and surround canvas, so that
	// update_layout can move those out to the strip row without disturbing the order here.
	for (Gtk::Widget* w : std::vector<Gtk::Widget*> { &_eq_slot, &_comp_holder, &_gate_slot, _deesser, _denoise, &_srnd_holder }) {
		row->pack_start (*w, false, false, 0);
	}
	_section_column.pack_start (*row, false, false, 0);

	// New canvases need the current scale explicitly: apply_strip_scale calls set_fat only when
	// the scale changes, which it may not do after the canvases were dropped and made again.
	for (PraxelStripCanvas* c : canvases ()) {
		c->set_fat (true, _section_scale);
	}
	// The Qurn variants have no parent yet, so show_all cannot reach them. sync_eq_type only swaps
	// its two canvases and relies on both having been shown here.
	for (Gtk::Widget* w : std::vector<Gtk::Widget*> { _eq, _eq_qurn, _comp, _comp_qurn, _gate, _gate_qurn }) {
		w->show ();
	}
	_left_column.show_all ();
	_section_column.show_all ();
	_fader->set_hold_count ((int) std::floor (UIConfiguration::instance ().get_meter_hold ()));
	_slate->set_selected (false);
	_fader->set_selected (false);
	_slate->add_events (Gdk::BUTTON_PRESS_MASK);
	// Passing false connects ahead of the default handler, so a press that
	// name_button_button_press handles does not reach the canvas as well.
	_slate->signal_button_press_event ().connect (sigc::mem_fun (*this, &RoutePropertiesBox::name_button_button_press), false);
	apply_strip_scale ();
}

void
RoutePropertiesBox::update_layout ()
{
	// A widget can have only one parent, so both are taken out of wherever the previous route left
	// them before being packed again. The canvases must exist by now, as _srnd is used unchecked.
	if (Gtk::Container* p = _comp_slot.get_parent ()) {
		p->remove (_comp_slot);
	}
	if (Gtk::Container* p = _srnd->get_parent ()) {
		p->remove (*_srnd);
	}
	if (is_mix_bus (_route)) {
		_strip_row.pack_start (_comp_slot, false, false, 0);
		_strip_row.pack_start (*_srnd, false, false, 0);
		_comp_holder.hide ();
		_srnd_holder.hide ();
	} else {
		_comp_holder.add (_comp_slot);
		_srnd_holder.add (*_srnd);
		_comp_holder.show ();
		_srnd_holder.show ();
	}
}

// Unparents the canvases and then deletes them, leaving the slots and holders, which are members,
// empty for the next init_channelstrip. With no canvases it does no harm, since the list is empty
// and the single pointers are tested.
void
RoutePropertiesBox::drop_channelstrip ()
{
	empty (_fader_column);
	for (Gtk::Widget* w : _section_column.get_children ()) {
		/* the section row is ours (managed): it goes; the slots stay */
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (w)) {
			empty (*c);
		}
		_section_column.remove (*w);
		delete w;
	}
	empty (_master_column);
	empty (_eq_slot);
	empty (_comp_slot);
	empty (_gate_slot);
	empty (_comp_holder);
	empty (_srnd_holder);
	// The bus strip sits directly in _strip_row, and so does the surround canvas for a mix bus.
	// That row is not emptied above, so these two are removed one by one.
	if (_bus_strip && _bus_strip->get_parent ()) {
		_bus_strip->get_parent ()->remove (*_bus_strip);
	}
	if (_srnd && _srnd->get_parent ()) {
		_srnd->get_parent ()->remove (*_srnd);
	}
	for (PraxelStripCanvas* c : canvases ()) {
		delete c;
	}
	// All pointers must be cleared: _slate decides whether set_route builds a new strip, and
	// canvases() would otherwise return deleted objects.
	_slate = nullptr;
	_panner = nullptr;
	_fader = nullptr;
	_bus_strip = nullptr;
	_comp = nullptr;
	_comp_qurn = nullptr;
	_gate = nullptr;
	_gate_qurn = nullptr;
	_eq = nullptr;
	_eq_qurn = nullptr;
	_deesser = nullptr;
	_denoise = nullptr;
	_srnd = nullptr;
	_master_comp = nullptr;
	_k_meter = nullptr;
}

namespace {

/* the Qurn style: the type control is there and above 0 */
bool
qurn (std::shared_ptr<AutomationControl> const& c)
{
	return c && c->get_value () > 0.0;
}

} // namespace

void
RoutePropertiesBox::sync_eq_type ()
{
	// Type changes can only be shown while both the canvases and a route are there.
	if (!_eq || !_route) {
		return;
	}
	empty (_eq_slot);
	_eq_slot.add (qurn (_route->eq_type_control ()) ? static_cast<Gtk::Widget&> (*_eq_qurn) : static_cast<Gtk::Widget&> (*_eq));
}

void
RoutePropertiesBox::sync_comp_type ()
{
	if (!_comp || !_route) {
		return;
	}
	// A type value of 0, or no type control, picks the plain compressor; 1 picks the Qurn one. The
	// unused canvas is hidden and left without a parent, but stays alive for the next switch.
	const bool q = qurn (_route->comp_type_control ());
	Gtk::Widget& off = q ? static_cast<Gtk::Widget&> (*_comp) : static_cast<Gtk::Widget&> (*_comp_qurn);
	Gtk::Widget& on = q ? static_cast<Gtk::Widget&> (*_comp_qurn) : static_cast<Gtk::Widget&> (*_comp);
	off.hide ();
	empty (_comp_slot);
	_comp_slot.add (on);
	on.show ();
}

void
RoutePropertiesBox::sync_gate_type ()
{
	if (!_gate || !_route) {
		return;
	}
	const bool q = qurn (_route->gate_type_control ());
	Gtk::Widget& off = q ? static_cast<Gtk::Widget&> (*_gate) : static_cast<Gtk::Widget&> (*_gate_qurn);
	Gtk::Widget& on = q ? static_cast<Gtk::Widget&> (*_gate_qurn) : static_cast<Gtk::Widget&> (*_gate);
	off.hide ();
	empty (_gate_slot);
	_gate_slot.add (on);
	on.show ();
}

void
RoutePropertiesBox::apply_strip_scale ()
{
	if (!_slate) {
		return;
	}
	/* the height of a horizontal scroll bar, so that the left column lines
	 * up with the scrolled sections */
	int bar_h = 0;
	{
		// The height is measured on a throwaway window because it depends on the theme. The event
		// box is empty and the bar is forced on, so what the scrolled window asks for is
		// essentially the bar and its spacing.
		Gtk::Window w;
		Gtk::ScrolledWindow sw;
		Gtk::EventBox eb;
		sw.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_NEVER);
		sw.add (eb);
		w.add (sw);
		sw.ensure_style ();
		w.show_all ();
		bar_h = sw.size_request ().height;
		w.hide ();
	}
	/* the sections fit the height given, the scroll bar below them
	 * included: the fader's column is the tallest (in steps of 0.02, so
	 * that a pixel more or less redraws nothing) */
	float const strip_scale = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	float scale = 1.4f;
	if (_fit_height > 0) {
		float const fit = (float) (_fit_height - bar_h) / (_fader->natural_height () * strip_scale);
		// With 500 pixels given, a bar of 15, a natural fader height of 400 and a strip scale of
		// 1, fit is 485 / 400 = 1.2125, which rounds down to 1.2. Rounding down keeps the column
		// within the height. The result stays between 0.8 and 1.4, so in a very low pane the
		// sections can still be taller than the space.
		scale = std::max (0.8f, std::min (1.4f, std::floor (fit * 50.f) / 50.f));
	}
	// An exact comparison is enough here, as the scale moves in fixed steps.
	if (scale != _section_scale) {
		_section_scale = scale;
		for (PraxelStripCanvas* c : canvases ()) {
			c->set_fat (true, _section_scale);
		}
	}
	const float s = strip_scale * _section_scale;
	const double w = s * 104.0;
	const float pan_h = _panner->natural_height ();
	const float slate_h = _slate->natural_height ();
	const float fader_h = _fader->natural_height ();
	// Natural heights are unscaled and are multiplied by s below. Panner, slate and fader share
	// one column, so the fader gets what the other two leave: of 400, with 60 and 40 taken, 300.
	// The Qurn canvases take the heights of their plain counterparts, so switching type does not
	// shift the layout.
	struct Size {
		PraxelStripCanvas* canvas;
		float h;
	} const sizes[] = {
		{ _panner, pan_h },
		{ _slate, slate_h },
		{ _bus_strip, _bus_strip->natural_height () },
		{ _eq, _eq->natural_height () },
		{ _gate, _gate->natural_height () },
		{ _deesser, _deesser->natural_height () },
		{ _denoise, _denoise->natural_height () },
		{ _srnd, _srnd->natural_height () },
		{ _comp, _comp->natural_height () },
		{ _master_comp, _master_comp->natural_height () },
		{ _k_meter, _k_meter->natural_height () },
		{ _fader, fader_h - (pan_h + slate_h) },
		{ _eq_qurn, _eq->natural_height () },
		{ _gate_qurn, _gate->natural_height () },
		{ _comp_qurn, _comp->natural_height () },
	};
	for (Size const& z : sizes) {
		z.canvas->set_size_request (w, z.h * s);
	}
	_insert_frame.set_size_request ((int) w, (int) (pan_h * s));
	// The scroller is one bar taller than the fader column, and the spacer under the left column
	// makes up the same amount, so both sides end level.
	_plugin_scroller.set_size_request (-1, (int) (fader_h * s + bar_h));
	_scrollbar_spacer.set_size_request (-1, bar_h);
}

void
RoutePropertiesBox::fit_to_height (int pixels)
{
	if (pixels == _fit_height) {
		return;
	}
	// Remembered even when there are no canvases yet, in which case init_channelstrip applies it
	// later. A height of 0 or less means no limit and gives the largest scale, 1.4.
	_fit_height = pixels;
	apply_strip_scale ();
}

void
RoutePropertiesBox::parameter_changed (std::string const& key)
{
	// Without canvases there is nothing to update, as init_channelstrip reads the setting itself.
	// Fractions are cut off: 2.7 becomes 2.
	if (key == "meter-hold" && _fader) {
		_fader->set_hold_count ((int) std::floor (UIConfiguration::instance ().get_meter_hold ()));
	} else if (key == "praxel-strip-scale" || key == "font-scale") {
		apply_strip_scale ();
	}
}

void
RoutePropertiesBox::map_frozen ()
{
	std::shared_ptr<AudioTrack> at = std::dynamic_pointer_cast<AudioTrack> (_route);
	if (at && _insert_box) {
		_insert_box->set_sensitive (at->freeze_state () != Track::Frozen);
	}
}

void
RoutePropertiesBox::drop_route ()
{
	// The type handlers go first, as they work on the canvases deleted next.
	_type_connections.drop_connections ();
	drop_channelstrip ();
	_panels.drop ();
	// Cleared before the fallback below, so that set_route cannot take the master for the route
	// already shown and return early.
	_route.reset ();
	_shown_name.clear ();
	_name_label.set_text (std::string ());
	_route_connections.drop_connections ();
	// While the session is being deleted the pane stays empty instead of taking hold of another
	// route.
	if (_session && !_session->deletion_in_progress ()) {
		if (std::shared_ptr<Route> master = _session->master_out ()) {
			set_route (master, false);
		}
	}
}

/* ---- the slate */

void
RoutePropertiesBox::handle_mmr (ZELT::ID id, PraxelMessageReflector::MMRSignal kind, std::string const& text)
{
	// Messages for other routes and of other kinds arrive here too; only slate text for the route
	// on show is used.
	if (_route && kind == PraxelMessageReflector::SlateText && id == _route->id ()) {
		set_slate_text (text);
	}
}

void
RoutePropertiesBox::set_slate_text (std::string const& text)
{
	_slate_hold.show (text);
}

void
RoutePropertiesBox::slate_reset ()
{
	_slate_hold.reset ();
}

bool
RoutePropertiesBox::name_button_button_press (GdkEventButton* ev)
{
	if (ev->button == 3) {
		build_route_ops_menu ();
		_route_ops_menu->popup (3, ev->time);
		return true;
	}
	// A double click arrives as its own event type after ordinary presses. Those single presses
	// return false below and go on to the canvas.
	if (ev->button == 1 && ev->type == GDK_2BUTTON_PRESS) {
		route_rename ();
		return true;
	}
	return false;
}

void
RoutePropertiesBox::build_route_ops_menu ()
{
	// Built anew for every opening, so that the sensitivity of Rename matches the route's present
	// state. Deleting the null pointer of the first opening is harmless.
	delete _route_ops_menu;
	_route_ops_menu = new Gtk::Menu;
	_route_ops_menu->set_name ("VelmorContextMenu");
	Gtk::Menu_Helpers::MenuList& items = _route_ops_menu->items ();
	std::weak_ptr<int> alive (_alive);
	items.push_back (Gtk::Menu_Helpers::MenuElem (_("Rename..."), [this, alive] () {
		if (!alive.expired ()) {
			route_rename ();
		}
	}));
	items.back ().set_sensitive (_route && !is_master (_route) && !armed (_route));
	// The weak pointer keeps an open or leftover menu from holding the route alive; once the route
	// has gone, these entries do nothing.
	std::weak_ptr<Route> wr (_route);
	items.push_back (Gtk::Menu_Helpers::MenuElem (_("Color..."), [this, wr] () {
		std::shared_ptr<Route> r = wr.lock ();
		if (!r) {
			return;
		}
		if (StripableColorDialog* d = StripableColorDialog::open_for (r)) {
			d->popup (dynamic_cast<Gtk::Window*> (get_toplevel ()));
		}
	}));
	items.push_back (Gtk::Menu_Helpers::MenuElem (_("Comments..."), [wr] () {
		std::shared_ptr<Route> r = wr.lock ();
		if (!r) {
			return;
		}
		RouteGuiSlots& slots = route_gui_slots (r->id ());
		if (!slots.comment_window) {
			new RouteCommentEditor (r);
		}
		// The editor is reached through the slot and not through the result of new, so one already
		// open is reused. If the slot holds no such editor, nothing opens.
		if (RouteCommentEditor* e = dynamic_cast<RouteCommentEditor*> (slots.comment_window)) {
			e->open ();
		}
	}));
}

void
RoutePropertiesBox::route_rename ()
{
	if (!_route) {
		return;
	}
	// The dialog runs its own event loop, in which the pane may move to another route. This copy
	// keeps the route alive and makes sure the name goes to the one being asked about.
	std::shared_ptr<Route> r = _route;
	const bool track = (bool) std::dynamic_pointer_cast<Track> (r);
	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_title (track ? _("Rename Track") : _("Rename Bus"));
	prompter.set_prompt (_("New name:"));
	prompter.set_initial_text (r->name (), false);
	prompter.add_button (_("Rename"), Gtk::RESPONSE_ACCEPT);
	prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	prompter.show_all ();
	// A refused name goes round again and asks once more; an empty name, or any response other
	// than Rename, ends without a change.
	while (prompter.run () == Gtk::RESPONSE_ACCEPT) {
		std::string name;
		prompter.get_result (name, true);
		prompter.hide ();
		if (name.empty ()) {
			return;
		}
		/* a route's name names its ports too: one that cannot is refused, saying why */
		if (RouteUI::verify_new_route_name (name)
		    && accept_io_name (name, track ? _("track") : _("bus"), r->name (), dynamic_cast<Gtk::Window*> (get_toplevel ()))) {
			r->set_name (name);
			return;
		}
	}
}

/* ---- the plug-ins' editors */

void
RoutePropertiesBox::refill_processors ()
{
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	if (_route) {
		// Each processor is offered to add_processor_to_display, which picks those that get an
		// editor, so the editors follow the route's processing order.
		_route->foreach_processor ([this] (std::weak_ptr<Processor> p) { add_processor_to_display (p); });
	}
	if (_panels.panels ().empty ()) {
		if (_console_strip) {
			_plugin_box.hide ();
		} else {
			_no_plugins_label.show ();
			_plugin_box.set_size_request (-1, -1);
		}
	} else {
		_no_plugins_label.hide ();
		/* as tall as the tallest editor with its frame, within bounds */
		const float u = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
		// At a UI scale of 1, editors of 150 and 200 pixels give 34 + 200 = 234. One of 400 would
		// give 434 and is held at 300, and small ones never bring the row below 100.
		int h = (int) (100 * u);
		for (GenericPluginUI* ui : _panels.panels ()) {
			h = std::max (h, (int) (34.f * u + (float) ui->get_preferred_height ()));
		}
		_plugin_box.set_size_request (-1, std::min (h, (int) (300 * u)));
		_plugin_box.show ();
		/* the scrolled area's viewport asks again for the new height */
		_plugin_box.queue_resize ();
		if (Gtk::Widget* c = _plugin_scroller.get_child ()) {
			c->queue_resize ();
		}
		_plugin_scroller.show_all ();
	}
	if (_console_strip) {
		_insert_frame.show ();
	}
}

void
RoutePropertiesBox::add_processor_to_display (std::weak_ptr<Processor> wp)
{
	// Ends up null both for a processor that has gone and for one that is not a plug-in, so the
	// test below covers both.
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (wp.lock ());
	/* the console's own strip processors show as its sections */
	if (!pi || pi->is_channelstrip () || !pi->display_to_user () || !pi->plugin (0)) {
		return;
	}
	GenericPluginUI* ui = _panels.add_panel (pi);
	if (!ui) {
		return;
	}
	ProcessorUIFrame* f = new ProcessorUIFrame (_route, pi, ui);
	_plugin_box.pack_start (*f, false, false, 0);
	f->show ();
}
