/* The routing grid's drawing: a 256 x 256 grid (one bundle of 256 channels
 * on each side, every 7th pair associated) shown for the first time (the
 * lists laid out, the three parts measured and drawn), against an aim of
 * 300 ms; and a click on a cell (the association changed, the cells drawn
 * again and shown), against an aim of 16 ms. Needs an X display (xvfb-run). */

#include <chrono>
#include <cstdlib>
#include <set>

#include <benchmark/benchmark.h>

#include <gdk/gdk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/backend/bundle.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "routing/port_group.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"
#include "routing/port_matrix_grid.h"

#include "program_fixture.h"

namespace {

VELMOR_UI* app = nullptr;
VELMOR::Session* bench_session = nullptr;
std::string home;

bool
setup ()
{
	return program_fixture::start_bench_program ("praxel-bench-matrix", home, app, bench_session);
}

/* a grid of two bundles of n channels whose associations are a table */
class TableMatrix : public PortMatrix
{
public:
	TableMatrix (Gtk::Window* w, uint32_t n)
		: PortMatrix (w, bench_session, VELMOR::DataType::AUDIO)
		, _n (n)
	{
		for (int d = 0; d < 2; ++d) {
			_bundle[d].reset (new VELMOR::Bundle (d ? "destinations" : "sources", d == 1));
			for (uint32_t i = 0; i < n; ++i) {
				_bundle[d]->add_channel ("channel " + std::to_string (i + 1), VELMOR::DataType::AUDIO, "bench:" + std::to_string (d) + "_" + std::to_string (i));
			}
		}
		for (uint32_t i = 0; i < n; ++i) {
			for (uint32_t j = i % 7; j < n; j += 7) {
				_on.insert (std::make_pair (i, j));
			}
		}
		setup_all_ports ();
		init ();
	}

	void setup_ports (int d) override
	{
		_ports[d].suspend_signals ();
		_ports[d].clear ();
		std::shared_ptr<PortGroup> g (new PortGroup (d ? "Destinations" : "Sources"));
		g->add_bundle (_bundle[d]);
		_ports[d].add_group (g);
		_ports[d].resume_signals ();
	}
	void set_state (PortMatrixChannel c[2], bool s) override
	{
		std::pair<uint32_t, uint32_t> const k (c[0].channel, c[1].channel);
		if (s) {
			_on.insert (k);
		} else {
			_on.erase (k);
		}
	}
	PortMatrixNode::State get_state (PortMatrixChannel c[2]) const override
	{
		if (c[0].channel < 0 || c[1].channel < 0) {
			return PortMatrixNode::NOT_ASSOCIATED;
		}
		return _on.count (std::make_pair ((uint32_t) c[0].channel, (uint32_t) c[1].channel)) ? PortMatrixNode::ASSOCIATED : PortMatrixNode::NOT_ASSOCIATED;
	}
	bool list_is_global (int) const override { return false; }
	std::string disassociation_verb () const override { return "Disconnect"; }

private:
	uint32_t _n;
	std::shared_ptr<VELMOR::Bundle> _bundle[2];
	std::set<std::pair<uint32_t, uint32_t>> _on;
};

double
since_ms (std::chrono::steady_clock::time_point t0)
{
	return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - t0).count ();
}

void
settle ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	gdk_window_process_all_updates ();
	gdk_display_sync (gdk_display_get_default ());
}

} // namespace

static void
BM_PortMatrix256FirstDraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	double total = 0;
	int n = 0;
	for (auto _ : state) {
		Gtk::Window w;
		w.set_default_size (1200, 900);
		auto const t0 = std::chrono::steady_clock::now ();
		TableMatrix m (&w, 256);
		w.add (m);
		m.show ();
		w.show ();
		settle ();
		double const ms = since_ms (t0);
		state.SetIterationTime (ms / 1000.0);
		total += ms;
		++n;
		w.remove ();
	}
	state.counters["ms_first_draw"] = n ? total / n : 0;
	state.counters["aim_ms"] = 300;
}

static void
BM_PortMatrix256ClickRedraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	Gtk::Window w;
	w.set_default_size (1200, 900);
	TableMatrix m (&w, 256);
	w.add (m);
	m.show ();
	w.show ();
	settle ();

	PortMatrixBody& body = *m.body ();
	PortMatrixGrid* grid = body.grid ();
	uint32_t const g = PortMatrixComponent::grid_spacing ();
	GdkEventButton ev = {};
	ev.window = body.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.button = 1;
	ev.x = grid->component_to_parent_x (3 * g + g / 2);
	ev.y = grid->component_to_parent_y (5 * g + g / 2);

	double total = 0;
	int n = 0;
	for (auto _ : state) {
		auto const t0 = std::chrono::steady_clock::now ();
		ev.type = GDK_BUTTON_PRESS;
		gtk_widget_event (GTK_WIDGET (body.gobj ()), (GdkEvent*) &ev);
		ev.type = GDK_BUTTON_RELEASE;
		gtk_widget_event (GTK_WIDGET (body.gobj ()), (GdkEvent*) &ev);
		settle ();
		double const ms = since_ms (t0);
		state.SetIterationTime (ms / 1000.0);
		total += ms;
		++n;
	}
	state.counters["ms_per_click"] = n ? total / n : 0;
	state.counters["aim_ms"] = 16;
}

BENCHMARK (BM_PortMatrix256FirstDraw)->UseManualTime ()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PortMatrix256ClickRedraw)->UseManualTime ()->Iterations (50)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN ();
