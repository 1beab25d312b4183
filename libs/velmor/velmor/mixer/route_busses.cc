/* Route: the console's mix busses as a route sees them (its bus sends and its
 * assignment to the master bus). */

#include <mutex>

#include "velmor/mixer/route.h"
#include "velmor/mixer/bus_send.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/delivery.h"
#include "velmor/control/automation_control.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

/* the mix busses a route of this kind sends to: the first number and how many */
void
bus_range (Route const& r, uint32_t& first, uint32_t& count)
{
	first = 0;
	count = 0;
	if (r.is_master () || r.is_monitor () || r.is_auditioner () || r.is_foldbackbus () || r.is_surround_master ()) {
		return;
	}
	const uint32_t n = r.praxel_bus_number ();
	if (n == 0 && !(r.presentation_info ().flags () & PresentationInfo::PraxelBus)) {
		first = 1;
		count = Session::max_praxel_busses;
	} else if (n >= 1 && n <= 8) {
		/* busses 1 to 8 feed the effect busses 9 to 12 */
		first = 9;
		count = Session::max_praxel_busses - 8;
	}
}

} // namespace

uint32_t
Route::bus_for_send_index (uint32_t index) const
{
	uint32_t first, count;
	bus_range (*this, first, count);
	return index < count ? first + index : 0;
}

std::shared_ptr<BusSend>
Route::bus_send (uint32_t index) const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	return index < _bus_sends.size () ? _bus_sends[index] : std::shared_ptr<BusSend> ();
}

std::shared_ptr<AutomationControl>
Route::send_level_control (uint32_t index, uint32_t) const
{
	std::shared_ptr<BusSend> s = bus_send (index);
	return s ? std::static_pointer_cast<AutomationControl> (s->gain_control ()) : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::send_enable_control (uint32_t index) const
{
	std::shared_ptr<BusSend> s = bus_send (index);
	return s ? s->enable_control () : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::send_pan_enable_control (uint32_t index) const
{
	std::shared_ptr<BusSend> s = bus_send (index);
	return s ? s->pan_enable_control () : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::send_pan_control (uint32_t index) const
{
	std::shared_ptr<BusSend> s = bus_send (index);
	return s ? s->pan_control () : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::send_point_controllable (uint32_t index) const
{
	std::shared_ptr<BusSend> s = bus_send (index);
	return s ? s->point_control () : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::bus_assign_control (uint32_t bus) const
{
	if (bus == 0) {
		return _master_send_enable_control;
	}
	uint32_t first, count;
	bus_range (*this, first, count);
	if (bus < first || bus >= first + count) {
		return std::shared_ptr<AutomationControl> ();
	}
	return send_enable_control (bus - first);
}

void
Route::set_bus_exclusively (uint32_t bus, ZELT::Controllable::GroupControlDisposition gcd)
{
	std::shared_ptr<AutomationControl> target = bus_assign_control (bus);
	if (!target) {
		return;
	}
	uint32_t first, count;
	bus_range (*this, first, count);
	/* on first, so that the route is never heard on no bus at all in between */
	target->set_value (1, gcd);
	if (bus != 0 && _master_send_enable_control) {
		_master_send_enable_control->set_value (0, gcd);
	}
	for (uint32_t b = first; b < first + count; ++b) {
		if (b == bus) {
			continue;
		}
		if (std::shared_ptr<AutomationControl> c = bus_assign_control (b)) {
			c->set_value (0, gcd);
		}
	}
}

void
Route::adopt_bus_send (std::shared_ptr<BusSend> s)
{
	s->set_owner (this);
	s->PointChanged.connect_same_thread (_route_connections, [this] () { bus_send_point_changed (); });
}

void
Route::ensure_bus_sends ()
{
	uint32_t first, count;
	bus_range (*this, first, count);
	if (count == 0) {
		return;
	}
	std::vector<std::shared_ptr<BusSend>> sends;
	{
		std::shared_lock<std::shared_mutex> lm (_processor_lock);
		sends = _bus_sends;
	}
	sends.resize (count);
	std::vector<std::shared_ptr<Route>> targets (count);
	bool made = false;
	bool retargeted = false;
	for (uint32_t i = 0; i < count; ++i) {
		targets[i] = _session.get_praxel (first + i - 1);
		if (!sends[i] && targets[i]) {
			sends[i].reset (new BusSend (_session, _pannable, _mute_master, shared_route (), first + i));
			adopt_bus_send (sends[i]);
			/* not in the chain yet: no cycle runs it */
			sends[i]->set_target (targets[i]);
			made = true;
		} else if (sends[i] && sends[i]->target_route () != targets[i]) {
			retargeted = true;
		}
	}
	if (!made && !retargeted) {
		return;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		/* a send in the chain changes its target and its channels in place: no
		 * cycle may run it meanwhile (the publish below ends the pause) */
		if (retargeted) {
			suspend_process_list ();
			for (uint32_t i = 0; i < count; ++i) {
				if (sends[i]) {
					sends[i]->set_target (targets[i]);
				}
			}
		}
		_bus_sends = sends;
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	processors_changed (RouteProcessorChange (RouteProcessorChange::SendReturnChange));
}

void
Route::bus_send_point_changed ()
{
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	processors_changed (RouteProcessorChange (RouteProcessorChange::SendReturnChange));
	_session.set_dirty ();
}

void
Route::ensure_surround_send ()
{
	if (is_master () || is_monitor () || is_auditioner () || is_foldbackbus () || is_surround_master ()) {
		return;
	}
	std::shared_ptr<Route> target = _session.surround_master ();
	std::shared_ptr<SurroundSend> s = surround_send ();
	if (s && target && s->target_route () == target) {
		return;
	}
	if (!s && !target) {
		return;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		/* the send in the chain changes (or loses) its target in place: no cycle
		 * may run it meanwhile (the publish below ends the pause) */
		if (s) {
			suspend_process_list ();
		}
		if (s && target) {
			s->set_target (target);
		} else if (target) {
			_surround_send.reset (new SurroundSend (_session, _mute_master, shared_route (), target));
			_surround_send->set_owner (this);
		} else {
			/* the surround master is gone, and with it what its sends held */
			_surround_send->set_target (std::shared_ptr<Route> ());
			_surround_send.reset ();
		}
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	processors_changed (RouteProcessorChange (RouteProcessorChange::SendReturnChange));
}
