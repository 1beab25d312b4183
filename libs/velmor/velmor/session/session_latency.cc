/* The session's latency: each route's own latency, the compensation that
 * aligns everything a route feeds, and the worst input/output figures. */

#include <algorithm>
#include <mutex>
#include <vector>

#include "velmor/session/session.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/io.h"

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
	std::unique_lock<std::recursive_mutex> one_at_a_time (_latency_update_lock);
	/* the process order and its edges by position, as the last sort left them:
	 * each edge is visited twice below, so the update grows with routes plus
	 * connections */
	std::shared_ptr<ProcessGraph const> graph;
	{
		std::lock_guard<std::mutex> lm (_graph_lock);
		graph = _process_graph;
	}
	if (!graph) {
		graph.reset (new ProcessGraph { std::shared_ptr<RouteList const> (new RouteList), {}, {} });
	}
	std::shared_ptr<RouteList const> const& order = graph->order;
	std::vector<std::vector<size_t>> const& fed_by = graph->fed_by;
	std::vector<std::vector<size_t>> const& feeds_to = graph->feeds_to;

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
		r->set_output_alignment (out[i] + comp);
		r->set_input_alignment (arrival[i]);
		++i;
	}
	_worst_route_latency = worst;
	_worst_output_latency = _master_out ? _master_out->output ()->connected_latency (true) : 0;
	samplecnt_t worst_in = 0;
	for (auto const& r : *order) {
		worst_in = std::max<samplecnt_t> (worst_in, r->input ()->connected_latency (false));
	}
	_worst_input_latency = worst_in;
	/* (those told may ask for the figures, or for another update, from any thread) */
	one_at_a_time.unlock ();
	LatencyUpdated ();
}
