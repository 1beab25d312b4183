/* What the transport bar and the clocks cost the GUI thread while the
 * transport rolls: the program object with a session on the dummy backend,
 * one page's application bar and the big clock window shown, every clock in
 * its own mode; the GUI thread's CPU time per second of wall time, against the
 * same program with nothing of the bar shown. Needs an X display (xvfb-run). */

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "transport/application_bar.h"
#include "shared_widgets/audio_clock.h"
#include "transport/big_clock_window.h"

#include "bench_program.h"
#include "program_fixture.h"

namespace {

app_bench::BenchProgram bench;

double
thread_cpu_seconds ()
{
	struct rusage ru;
	getrusage (RUSAGE_THREAD, &ru);
	return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

/* the main loop for a while (no polling of our own: the loop sleeps until its
 * timers fire); the GUI thread's CPU time over wall time */
double
gui_load (double seconds)
{
	const double c0 = thread_cpu_seconds ();
	const auto t0 = std::chrono::steady_clock::now ();
	Glib::signal_timeout ().connect_once ([] () { Gtk::Main::quit (); }, (unsigned) (seconds * 1000));
	Gtk::Main::run ();
	const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
	return (thread_cpu_seconds () - c0) / wall;
}

} // namespace

static void
BM_TransportBarWhileRolling (benchmark::State& state)
{
	if (!bench.started (state, "praxel-bench-bar")) {
		return;
	}
	const bool shown = state.range (0);
	Gtk::Window win;
	ApplicationBar bar;
	bar.set_session (bench.session);
	win.add (bar);
	std::unique_ptr<BigClockWindow> big;
	if (shown) {
		win.show_all ();
		big.reset (new BigClockWindow (*bench.app->big ()));
		big->set_session (bench.session);
		bench.app->primary ()->set_mode (AudioClock::Timecode);
		bench.app->secondary ()->set_mode (AudioClock::MinSec);
		bench.app->big ()->set_mode (AudioClock::BBT);
	}
	bench.session->request_roll ();
	gui_load (0.5);
	double load = 0;
	for (auto _ : state) {
		load = gui_load (2.0);
	}
	bench.session->request_stop ();
	gui_load (0.2);
	if (big) {
		big->remove ();
	}
	state.counters["gui_core_fraction"] = load;
}

/* the bar's own share: the GUI thread with the bar and the clocks shown, less
 * the same program with none of it shown, over the same rolling transport */
static void
BM_TransportBarShareWhileRolling (benchmark::State& state)
{
	if (!bench.started (state, "praxel-bench-bar")) {
		return;
	}
	double with = 0, without = 0;
	bench.session->request_roll ();
	for (auto _ : state) {
		{
			Gtk::Window win;
			ApplicationBar bar;
			bar.set_session (bench.session);
			win.add (bar);
			gui_load (0.3);
			without = gui_load (2.0);
			win.show_all ();
			BigClockWindow big (*bench.app->big ());
			big.set_session (bench.session);
			gui_load (0.3);
			with = gui_load (2.0);
			big.remove ();
		}
	}
	bench.session->request_stop ();
	gui_load (0.2);
	state.counters["bar_and_clocks_core_fraction"] = with - without;
	state.counters["aim"] = 0.02;
}

BENCHMARK (BM_TransportBarWhileRolling)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kSecond)->ArgName ("bar_shown");
BENCHMARK (BM_TransportBarShareWhileRolling)->Iterations (2)->Unit (benchmark::kSecond);

BENCHMARK_MAIN ();
