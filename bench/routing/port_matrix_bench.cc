/* The routing grid's drawing: a 256 x 256 grid (one bundle of 256 channels
 * on each side, every 7th pair associated) shown for the first time (the
 * lists laid out, the three parts measured and drawn), against an aim of
 * 300 ms; and a click on a cell (the association changed, the cells drawn
 * again and shown), against an aim of 16 ms. Needs an X display (xvfb-run). */

#include <chrono>
#include <cstdlib>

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
#include "table_port_matrix.h"

namespace {

VELMOR_UI* app = nullptr;
VELMOR::Session* bench_session = nullptr;
std::string home;

bool
setup ()
{
	return program_fixture::start_bench_program ("praxel-bench-matrix", home, app, bench_session);
}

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
		TablePortMatrix m (&w, bench_session, 256);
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
	TablePortMatrix m (&w, bench_session, 256);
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
