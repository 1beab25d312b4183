/* 64 strips' fader and meter blocks in one window, on tracks fed with pink
 * noise through the dummy backend; one iteration is one meter frame of the
 * GUI thread: every block reads its meter and the window draws what
 * changed. The aim at 30 frames a second is under 3 ms a frame. */

#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "strips_bench_env.h"

#include "app/startup/gtk_velmor_enums.h"
#include "config/ui_config.h"
#include "strips/meters/gain_meter.h"

namespace {

// `blocks` only borrows its meters: each is managed by the row and the row by the window, so the
// pointers are dead once `window` is reset.
struct Mixer {
	std::string dir;
	VELMOR::AudioEngine* engine = nullptr;
	VELMOR::DummyBackend* dummy = nullptr;
	std::unique_ptr<VELMOR::Session> session;
	std::unique_ptr<Gtk::Window> window;
	std::vector<GainMeter*> blocks;

	bool build (int strips)
	{
		char tmpl[] = "/tmp/praxel-strips-bench-XXXXXX";
		// On failure the destructor still runs with whatever was set up so far; null window and
		// session resets do nothing, and the teardown checks the engine and the folder name
		// itself.
		if (!strips_bench::start_dummy_engine (tmpl, "Pink Noise", dir, engine, dummy)) {
			return false;
		}
		session.reset (new VELMOR::Session (*engine, dir + "/s", "s"));
		VELMOR::AudioTrackList tl = session->new_audio_track (2, 2, nullptr, strips, "T", VELMOR::PresentationInfo::max_order);
		window.reset (new Gtk::Window);
		Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 1));
		window->add (*row);
		for (auto const& t : tl) {
			// Monitoring and metering both sit at the input, so the dummy's noise moves the meters
			// although nothing here starts the transport.
			t->monitoring_control ()->set_value (VELMOR::MonitorInput, ZELT::Controllable::NoGroup);
			t->set_meter_point (VELMOR::MeterInput);
			GainMeter* g = Gtk::manage (new GainMeter (session.get (), 250));
			g->set_controls (t, t->shared_peak_meter (), t->amp (), t->gain_control ());
			row->pack_start (*g, false, false);
			blocks.push_back (g);
		}
		window->show_all ();
		settle ();
		return true;
	}

	static void settle ()
	{
		// Handling one event can queue others, so the queues are emptied 20 times; the 2 ms sleeps
		// give the engine's threads at least 40 ms in total to deliver theirs.
		for (int i = 0; i < 20; ++i) {
			while (Gtk::Main::events_pending ()) {
				Gtk::Main::iteration (false);
			}
			Zedor2ezu::UI::instance ()->flush_pending ();
			g_usleep (2000);
		}
	}

	double t_update = 0, t_draw = 0;
	void frame ()
	{
		gint64 const a = g_get_monotonic_time ();
		for (GainMeter* g : blocks) {
			g->update_meters ();
		}
		gint64 const b = g_get_monotonic_time ();
		// Draws the invalidated areas at once instead of leaving them to the main loop's idle
		// redraw, so the drawing falls between `b` and `c`.
		gdk_window_process_all_updates ();
		gint64 const c = g_get_monotonic_time ();
		t_update += b - a;
		t_draw += c - b;
	}

	// Widgets go before the session they were given, and the session before the engine it runs on.
	~Mixer ()
	{
		window.reset ();
		session.reset ();
		strips_bench::stop_dummy_engine (engine, dir);
	}
};

void
BM_SixtyFourStripMeterFrame (benchmark::State& state)
{
	Mixer m;
	if (!m.build (64)) {
		state.SkipWithError ("no engine or display");
		return;
	}
	for (auto _ : state) {
		m.frame ();
		state.PauseTiming ();
		/* a 30 fps frame's worth of engine cycles in between */
		g_usleep (33000);
		// Events that came up during the sleep are handled while the clock is stopped, so they do
		// not count towards the next frame.
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		state.ResumeTiming ();
	}
	state.counters["strips"] = 64;
	// The sums are in microseconds over all frames: 300,000 over 150 iterations gives 2,000 a
	// frame.
	state.counters["update_us"] = m.t_update / state.iterations ();
	state.counters["draw_us"] = m.t_draw / state.iterations ();
}
BENCHMARK (BM_SixtyFourStripMeterFrame)->Unit (benchmark::kMillisecond)->Iterations (150);

} // namespace

int
main (int argc, char** argv)
{
	return strips_bench::run_gui_benchmarks ("praxel-strips-bench", argc, argv);
}
