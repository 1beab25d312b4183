/* Session: the console's mixer services (mix busses and bus assignment). */

#include <cstdio>

#include "velmor/session/session.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/io.h"
#include "velmor/control/automation_control.h"

using namespace VELMOR;

std::shared_ptr<Route>
Session::get_praxel (uint32_t n) const
{
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		if (r->praxel_bus_number () == n + 1 && (r->presentation_info ().flags () & PresentationInfo::PraxelBus)) {
			return r;
		}
	}
	return std::shared_ptr<Route> ();
}

RouteList
Session::add_praxel_busses (uint32_t count)
{
	RouteList made;
	count = std::min (count, max_praxel_busses);
	{
		ProcessorChangeBlocker pcb (this);
		for (uint32_t n = 1; n <= count; ++n) {
			if (get_praxel (n - 1)) {
				continue;
			}
			char name[32];
			snprintf (name, sizeof (name), "Praxel %u", n);
			const PresentationInfo::Flag flags = PresentationInfo::Flag (PresentationInfo::AudioBus | PresentationInfo::PraxelBus | PresentationInfo::PraxelEditorHidden);
			RouteList rl = new_audio_route (2, 2, nullptr, 1, name, flags, PresentationInfo::max_order);
			if (rl.empty ()) {
				continue;
			}
			rl.front ()->set_praxel_bus_number (n);
			made.push_back (rl.front ());
		}
	}
	if (made.empty ()) {
		return made;
	}
	/* every route now sends to the new busses (the busses 1 to 8 to 9 to 12 too) */
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		r->ensure_bus_sends ();
	}
	resort_routes ();
	update_latency_compensation ();
	set_dirty ();
	return made;
}

void
Session::set_all_chan_bussing (uint32_t bus, int yn)
{
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		/* channels only: not the mix busses themselves, nor the special routes */
		if (r->praxel_bus_number () != 0 || r->is_master () || r->is_monitor () || r->is_auditioner () || r->is_foldbackbus () || r->is_surround_master ()) {
			continue;
		}
		if (std::shared_ptr<AutomationControl> c = r->bus_assign_control (bus)) {
			cl->push_back (c);
		}
	}
	if (!cl->empty ()) {
		set_controls (cl, yn ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
	}
}
