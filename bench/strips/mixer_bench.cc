/* The mixer tab on a session of 128 tracks fed with pink noise through the
 * dummy backend. Opening: from binding the session until every strip is
 * built and drawn (aim: under 3 s). Meter frame: one 40 ms update of every
 * shown strip's sections (fader meter and lamps, dynamics dots) and drawing
 * what changed, with all 128 strips in a window wide enough to show them
 * (aim: under 5 ms). Needs an X display. */

#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "strips_bench_env.h"

#include "app/startup/gtk_velmor_enums.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

namespace {

int const n_tracks = 128;

struct Bench {
	std::string dir;
	VELMOR::AudioEngine* engine = nullptr;
	VELMOR::DummyBackend* dummy = nullptr;
	std::unique_ptr<VELMOR::Session> session;
	std::unique_ptr<Gtk::Window> window;

	bool start ()
	{
		char tmpl[] = "/tmp/praxel-mixer-bench-XXXXXX";
		if (!strips_bench::start_dummy_engine (tmpl, "Pink Noise", dir, engine, dummy)) {
			return false;
		}
		VELMOR::BusProfile bp;
		bp.master_out_channels = 2;
		bp.praxel_busses = 12;
		session.reset (new VELMOR::Session (*engine, dir + "/s", "s", &bp));
		VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, nullptr, n_tracks, "T", VELMOR::PresentationInfo::max_order);
		for (auto const& t : tl) {
			t->monitoring_control ()->set_value (VELMOR::MonitorInput, ZELT::Controllable::NoGroup);
		}
		window.reset (new Gtk::Window);
		window->add (Mixer_UI::instance ()->contents ());
		window->show_all ();
		settle ();
		return true;
	}

	static void settle ()
	{
		for (int i = 0; i < 3; ++i) {
			while (Gtk::Main::events_pending ()) {
				Gtk::Main::iteration (false);
			}
			Zedor2ezu::UI::instance ()->flush_pending ();
		}
	}

	/* binds the session and waits until every strip is drawn */
	void open ()
	{
		Mixer_UI::instance ()->set_session (session.get ());
		settle ();
		gdk_window_process_all_updates ();
	}

	void close ()
	{
		Mixer_UI::instance ()->set_session (0);
		settle ();
	}

	~Bench ()
	{
		close ();
		if (window) {
			window->remove ();
		}
		window.reset ();
		session.reset ();
		strips_bench::stop_dummy_engine (engine, dir);
	}
};

void
BM_Open128TrackSessionInTheMixer (benchmark::State& state)
{
	Bench b;
	if (!b.start ()) {
		state.SkipWithError ("no engine or display");
		return;
	}
	size_t strips = 0;
	for (auto _ : state) {
		b.open ();
		state.PauseTiming ();
		strips = Mixer_UI::instance ()->strips ().size ();
		if (strips < (size_t) n_tracks) {
			state.SkipWithError ("strips missing");
		}
		b.close ();
		state.ResumeTiming ();
	}
	state.counters["strips"] = strips;
}
BENCHMARK (BM_Open128TrackSessionInTheMixer)->Unit (benchmark::kMillisecond)->Iterations (3);

void
BM_MeterFrameWith128Strips (benchmark::State& state)
{
	Bench b;
	if (!b.start ()) {
		state.SkipWithError ("no engine or display");
		return;
	}
	/* every strip on screen: the window as wide as the strips */
	b.window->resize (n_tracks * 104 + 1200, 1000);
	b.open ();
	Mixer_UI* m = Mixer_UI::instance ();
	m->switch_strip_elem (Mixer_UI::ElemComp, true);
	b.settle ();
	std::vector<MixerStrip*> strips (m->strips ().begin (), m->strips ().end ());
	double t_meter = 0, t_draw = 0;
	for (auto _ : state) {
		gint64 const a = g_get_monotonic_time ();
		for (MixerStrip* s : strips) {
			s->meter_sections ();
		}
		gint64 const b = g_get_monotonic_time ();
		gdk_window_process_all_updates ();
		t_meter += b - a;
		t_draw += g_get_monotonic_time () - b;
		state.PauseTiming ();
		/* a frame's worth of engine cycles in between */
		g_usleep (40000);
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		state.ResumeTiming ();
	}
	state.counters["strips"] = strips.size ();
	/* wall time of the two halves of a frame, in microseconds */
	state.counters["meter_us"] = t_meter / state.iterations ();
	state.counters["draw_us"] = t_draw / state.iterations ();
}
BENCHMARK (BM_MeterFrameWith128Strips)->Unit (benchmark::kMillisecond)->Iterations (100);

} // namespace

int
main (int argc, char** argv)
{
	return strips_bench::run_gui_benchmarks ("praxel-mixer-bench", argc, argv);
}
