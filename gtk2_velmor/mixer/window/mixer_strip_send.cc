/* MixerStrip: a send shown in the strip (its fader block and panner in
 * place of the console's fader, panner and section switches) and the
 * way back to the route's own display. The rest of the strip is in
 * mixer_strip.cc. */

#include "mixer/window/mixer_strip.h"

#include "velmor/mixer/meter.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"

#include "config/gui_loop.h"
#include "panners/panner_ui.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "strips/meters/gain_meter.h"
#include "strips/console/praxel_switcher.h"

using namespace VELMOR;

void
MixerStrip::sync_send_sections ()
{
	/* while a send shows, its fader block and panner stand in for the
	 * console's fader, panner and section switches; beside the properties
	 * pane the switches stay hidden either way */
	bool const send = showing_send ();
	_fader->set_visible (!send);
	_panner->set_visible (!send);
	_switcher->set_visible (!send && !compact ());
	/* the send's level shows in the gain entry under its fader, even where
	 * a short pane lets the strips give up that row, and beside the
	 * properties pane, where the strips show no such row of their own */
	_gain_peak_table.set_visible (send || (!compact () && !_gain_peak_spared));
}

void
MixerStrip::show_panner_area_if_sending ()
{
	_panner_area->setup_pan ();
	/* the console's panner section stands in for the route's own panner:
	 * the area shows only with a send */
	bool const show = showing_send () && has_audio_outputs () && !(_route && _route->is_surround_master ());
	_panner_area->set_no_show_all (false);
	if (show) {
		_panner_area->show_all ();
	} else {
		_panner_area->hide_all ();
	}
	_panner_area->set_no_show_all (true);
}

void
MixerStrip::set_current_delivery (std::shared_ptr<Delivery> d)
{
	RouteUI::set_current_delivery (d);
	CurrentDeliveryChanged (std::weak_ptr<Delivery> (d));
	update_sensitivity ();
}

bool
MixerStrip::showing_send () const
{
	return (bool) std::dynamic_pointer_cast<Send> (current_delivery ());
}

void
MixerStrip::drop_send ()
{
	if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (current_delivery ())) {
		s->set_metering (false);
	}
	_send_connection.disconnect ();
	check_rec_enable_sensitivity ();
}

void
MixerStrip::show_send (std::shared_ptr<Send> send)
{
	if (!send || !_route) {
		return;
	}
	drop_send ();
	set_current_delivery (send);
	reset_strip_style ();
	if (send->meter ()) {
		send->meter ()->set_meter_type (_route->meter_type ());
	}
	send->set_metering (true);
	send->DropReferences.connect (_send_connection, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { revert_to_default_display (); }, gui_loop ());
	_send_gain->set_controls (_route, send->meter (), send->amp (), send->gain_control ());
	_send_gain->setup_meters (0);
	_panner_area->set_panner (send->panner_shell (), send->panner_shell () ? send->panner_shell ()->panner () : std::shared_ptr<Panner> ());
	/* the panners that fit the send's own channels, drawn in the send's style */
	_panner_area->set_available_panners (PannerUI::available_panners (send->pans_required (), send->pan_outs ()));
	_panner_area->set_send_drawing_mode (true);
	show_panner_area_if_sending ();
	update_sensitivity ();
	/* the send's level and panner in place of the route's sections */
	sync_send_sections ();
	_send_gain->set_no_show_all (false);
	_send_gain->show_all ();
	_send_gain->set_no_show_all (true);
}

void
MixerStrip::revert_to_default_display ()
{
	drop_send ();
	if (_route) {
		set_current_delivery (_route->main_outs ());
		reset_strip_style ();
		/* the fader block's automation and meter point buttons act on
		 * the route's own gain */
		_send_gain->set_controls (_route, _route->shared_peak_meter (), _route->amp (), _route->gain_control ());
	}
	_panner_area->set_panner (std::shared_ptr<PannerShell> (), std::shared_ptr<Panner> ());
	_panner_area->set_send_drawing_mode (false);
	update_panner_choices ();
	show_panner_area_if_sending ();
	_send_gain->hide ();
	if (_route) {
		sync_send_sections ();
	} else {
		_fader->show ();
	}
	update_sensitivity ();
}

void
MixerStrip::bus_send_display_changed (std::shared_ptr<Route> bus)
{
	RouteUI::bus_send_display_changed (bus);
	if (bus && _route && bus != _route) {
		if (std::shared_ptr<Send> s = _route->internal_send_for (bus)) {
			show_send (s);
			return;
		}
	}
	revert_to_default_display ();
}
