/* The preferences window: building it with every page and row (what opening
 * it costs the first time), and one keyword search over every row. The
 * program object with a session on the dummy backend. Aims: 500 ms and 50 ms.
 * Needs an X display (xvfb-run). */

#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include <gtkmm/main.h>

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "preferences/rc/rc_option_editor.h"

#include "bench_program.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

app_bench::BenchProgram bench;

} // namespace

static void
BM_PreferencesBuiltAndShown (benchmark::State& state)
{
	if (!bench.started (state, "praxel-bench-prefs")) {
		return;
	}
	for (auto _ : state) {
		std::unique_ptr<RCOptionEditor> prefs (new RCOptionEditor);
		prefs->set_session (bench.session);
		Gtk::Window* w = prefs->use_own_window (true);
		w->show_all ();
		test_support::drain_events ();
		state.PauseTiming ();
		w->hide ();
		prefs.reset ();
		test_support::drain_events ();
		state.ResumeTiming ();
	}
}
BENCHMARK (BM_PreferencesBuiltAndShown)->Unit (benchmark::kMillisecond)->Iterations (5);

static void
BM_PreferencesKeywordSearch (benchmark::State& state)
{
	if (!bench.started (state, "praxel-bench-prefs")) {
		return;
	}
	RCOptionEditor prefs;
	bool new_text = false;
	for (auto _ : state) {
		/* a new text each time: the whole search, not the step to the next result */
		prefs.search_entry ().set_text (new_text ? "midi" : "MIDI ");
		new_text = !new_text;
		prefs.search ();
		benchmark::DoNotOptimize (prefs.search_results ());
	}
}
BENCHMARK (BM_PreferencesKeywordSearch)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN ();
