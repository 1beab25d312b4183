/* The session's latency: each route's own latency, the compensation that
 * aligns everything a route feeds, and the worst input/output figures. */

#include <algorithm>
#include <map>

#include "velmor/session.h"
#include "velmor/route.h"
#include "velmor/io.h"

using namespace VELMOR;

/* ---- latency */

void
Session::update_latency (bool playback)
{
	update_latency_compensation ();
}

void
Session::update_latency_compensation (bool)
{
	if (deletion_in_progress ()) {
		return;
	}
	std::shared_ptr<RouteList const> order = std::atomic_load (&_process_order);
	std::map<Route const*, samplecnt_t> out;     /* latency where the route's signal leaves it */
	std::map<Route const*, samplecnt_t> arrival; /* latest arrival at its inputs */
	samplecnt_t worst = 0;
	for (auto const& r : *order) {
		r->update_signal_latency ();
	}
	for (auto const& r : *order) {
		samplecnt_t a = 0;
		for (auto const& u : *order) {
			if (u != r && route_direct_feeds (u.get (), r.get ())) {
				a = std::max (a, out[u.get ()]);
			}
		}
		arrival[r.get ()] = a;
		out[r.get ()] = a + r->signal_latency ();
		worst = std::max (worst, out[r.get ()]);
	}
	/* each route is delayed so that what it feeds receives everything aligned */
	for (auto const& r : *order) {
		samplecnt_t comp = 0;
		bool feeds_any = false;
		for (auto const& t : *order) {
			if (t != r && route_direct_feeds (r.get (), t.get ())) {
				feeds_any = true;
				comp = std::max (comp, arrival[t.get ()] - out[r.get ()]);
			}
		}
		if (!feeds_any) {
			comp = 0;
		}
		r->set_latency_compensation (comp);
	}
	_worst_route_latency = worst;
	_worst_output_latency = _master_out ? _master_out->output ()->connected_latency (true) : 0;
	_worst_input_latency = 0;
	for (auto const& r : *order) {
		_worst_input_latency = std::max<samplecnt_t> (_worst_input_latency, r->input ()->connected_latency (false));
	}
	LatencyUpdated ();
}
