/* The session's latency: each route's own latency, the compensation that
 * aligns everything a route feeds, and the worst input/output figures. */

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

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

	std::unordered_map<Route const*, size_t> position; /* place in the process order */
	position.reserve (order->size ());
	for (auto const& r : *order) {
		position.emplace (r.get (), position.size ());
	}
	/* the routes that feed each route, among those in the order, from the
	 * direct feeds of the last sort: each edge is visited twice below, so
	 * the update grows with routes plus connections */
	std::vector<std::vector<size_t>> fed_by (order->size ());
	std::vector<std::vector<size_t>> feeds_to (order->size ());
	{
		std::lock_guard<std::mutex> graph (_graph_lock);
		for (auto const& e : _direct_graph) {
			auto src = position.find (e.first);
			if (src == position.end ()) {
				continue;
			}
			for (Route const* t : e.second) {
				auto dst = position.find (t);
				if (dst == position.end () || t == e.first) {
					continue;
				}
				fed_by[dst->second].push_back (src->second);
				feeds_to[src->second].push_back (dst->second);
			}
		}
	}

	std::vector<samplecnt_t> out (order->size (), 0);     /* latency where the route's signal leaves it */
	std::vector<samplecnt_t> arrival (order->size (), 0); /* latest arrival at its inputs */
	samplecnt_t worst = 0;
	for (auto const& r : *order) {
		r->update_signal_latency ();
	}
	size_t i = 0;
	for (auto const& r : *order) {
		samplecnt_t a = 0;
		for (size_t k : fed_by[i]) {
			/* in a feedback loop a feeder later in the order has no figure yet */
			if (k < i) {
				a = std::max (a, out[k]);
			}
		}
		arrival[i] = a;
		out[i] = a + r->signal_latency ();
		worst = std::max (worst, out[i]);
		++i;
	}
	/* each route is delayed so that what it feeds receives everything aligned */
	i = 0;
	for (auto const& r : *order) {
		samplecnt_t comp = 0;
		for (size_t t : feeds_to[i]) {
			comp = std::max (comp, arrival[t] - out[i]);
		}
		r->set_latency_compensation (comp);
		++i;
	}
	_worst_route_latency = worst;
	_worst_output_latency = _master_out ? _master_out->output ()->connected_latency (true) : 0;
	_worst_input_latency = 0;
	for (auto const& r : *order) {
		_worst_input_latency = std::max<samplecnt_t> (_worst_input_latency, r->input ()->connected_latency (false));
	}
	LatencyUpdated ();
}
