/* The real-time analyser window with eight stereo tracks of pink noise (and
 * the master) analysed at full rate: two seconds of the GUI thread as the
 * program runs it (the 40 ms drain into the analysers, a redraw of the plot
 * for every batch of new spectra). Reported: the GUI thread's processor time
 * per second, the share of one core (aim: under 5 %). Needs an X display
 * (run under xvfb-run). */

#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "../gui_bench.h"
#include "../strips/strips_bench_env.h"

#include "export/rta_manager.h"
#include "export/rta_window.h"

namespace {

void
BM_AnalyserWindowEightStereoRoutes (benchmark::State& state)
{
	std::string dir;
	VELMOR::AudioEngine* engine = nullptr;
	VELMOR::DummyBackend* dummy = nullptr;
	char tmpl[] = "/tmp/praxel-rta-bench-XXXXXX";
	if (!strips_bench::start_dummy_engine (tmpl, "Pink Noise", dir, engine, dummy)) {
		state.SkipWithError ("no engine");
		return;
	}
	double share = 0;
	{
		std::unique_ptr<VELMOR::Session> session (new VELMOR::Session (*engine, dir + "/s", "s"));
		VELMOR::AudioTrackList tl = session->new_audio_track (2, 2, nullptr, 8, "T", VELMOR::PresentationInfo::max_order);
		RTAManager* mgr = RTAManager::instance ();
		mgr->set_session (session.get ());
		for (auto const& t : tl) {
			t->monitoring_control ()->set_value (VELMOR::MonitorInput, ZELT::Controllable::NoGroup);
			mgr->attach (t);
		}
		std::unique_ptr<RTAWindow> w (new RTAWindow);
		w->set_session (session.get ());
		w->show ();
		for (auto _ : state) {
			double const cpu0 = gui_bench::thread_cpu_seconds ();
			auto const t0 = std::chrono::steady_clock::now ();
			while (std::chrono::steady_clock::now () - t0 < std::chrono::seconds (2)) {
				Gtk::Main::iteration (true);
			}
			double const wall = std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
			share = 100.0 * (gui_bench::thread_cpu_seconds () - cpu0) / wall;
		}
		state.counters["routes"] = (double) mgr->rta_list ().size ();
		state.counters["gui_core_share_percent"] = share;
		w->hide ();
		w.reset ();
		mgr->session_going_away ();
		session.reset ();
	}
	strips_bench::stop_dummy_engine (engine, dir);
}
BENCHMARK (BM_AnalyserWindowEightStereoRoutes)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime ();

} // namespace

int
main (int argc, char** argv)
{
	return strips_bench::run_gui_benchmarks ("praxel-rta-bench", argc, argv);
}
