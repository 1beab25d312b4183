/* The cue page's cost to the GUI thread: the program object on the dummy
 * backend with a session of 64 cue tracks, each playing a one-bar clip of
 * slot A in a loop, the Cues tab shown. One iteration is one refresh of the
 * page as its 40 ms timer runs it: TriggerPage::fast_update_strips (each
 * strip's slots and stop button read the playing clip and ask for a redraw
 * of what changed) and the redraw it causes, the main window's pending
 * exposes processed at once. The program's own timers are held while it
 * runs, so that the refreshes timed are the only ones; between two of them
 * the main loop runs for 40 ms. "refresh_ms" is the mean of 100 refreshes,
 * "refresh_p90_ms" the 90th percentile and "over_aim_share" the share over
 * 5 ms: the slots of all 64 clips, launched together, show their next
 * sixteenth at once every eighth of a second, so about one refresh in
 * three redraws every slot on the screen besides the stop buttons' rings.
 * The aim: a refresh under 5 ms. Needs an X display (xvfb-run). */

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include "velmor/cues/follow_action.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "event_loop/timers.h"
#include "pages/cues/trigger_strip.h"
#include "pages/trigger_page.h"

#include "mono_wav.h"
#include "program_fixture.h"

namespace {

VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::string home;
int const n_tracks = 64;

TriggerPage*
page ()
{
	return dynamic_cast<TriggerPage*> (app->tabbable_by_name ("trigger"));
}

/* a mono float WAV of one bar at 120 bpm (2 s at 48 kHz): a 220 Hz sine */
std::string
clip_file (std::string const& dir)
{
	const std::string path = dir + "/bar.wav";
	const bool made = cue_bench::write_mono_wav (path, 48000 * 2, [] (uint32_t i) { return 0.25f * (float) std::sin (2.0 * M_PI * 220.0 * i / 48000.0); });
	return made ? path : std::string ();
}

bool
all_playing ()
{
	for (TriggerStrip* s : page ()->shown_strips ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (s->route ());
		if (!t || t->triggerbox ()->trigger (0)->state () != VELMOR::Trigger::Running) {
			return false;
		}
	}
	return true;
}

bool
setup ()
{
	if (session) {
		return page () && (int) page ()->shown_strips ().size () == n_tracks;
	}
	if (!program_fixture::start_bench_program ("praxel-bench-cues", home, app, session)) {
		return false;
	}
	const std::string clip = clip_file (home);
	VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, nullptr, n_tracks, "Cue", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	if ((int) tl.size () != n_tracks || clip.empty ()) {
		return false;
	}
	for (auto const& t : tl) {
		if (t->triggerbox ()->set_from_path (0, clip) != 0) {
			return false;
		}
		VELMOR::TriggerPtr a = t->triggerbox ()->trigger (0);
		a->set_follow_action0 (VELMOR::FollowAction (VELMOR::FollowAction::Again));
		a->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	}
	if (!page ()) {
		return false;
	}
	app->show_tabbable (page ());
	if (!program_fixture::wait_for ([] { return page ()->contents ().get_mapped () && (int) page ()->shown_strips ().size () == n_tracks; }, 20000)) {
		return false;
	}
	session->request_roll ();
	session->trigger_cue_row (0);
	if (!program_fixture::wait_for ([] { return all_playing (); }, 20000)) {
		return false;
	}
	/* the strips laid out and drawn once */
	program_fixture::iterate_for (500);
	return true;
}

} // namespace

static void
BM_CuePageRefreshWith64PlayingClips (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display, no program or no playing clips (run under xvfb-run)");
		return;
	}
	GdkWindow* window = GTK_WIDGET (page ()->contents ().get_toplevel ()->gobj ())->window;
	std::vector<double> update_ms, draw_ms;
	{
		/* only the refreshes timed here */
		Timers::TimerSuspender held;
		for (auto _ : state) {
			const gint64 a = g_get_monotonic_time ();
			page ()->fast_update_strips ();
			const gint64 b = g_get_monotonic_time ();
			gdk_window_process_updates (window, TRUE);
			gdk_flush ();
			const gint64 c = g_get_monotonic_time ();
			update_ms.push_back ((b - a) * 1e-3);
			draw_ms.push_back ((c - b) * 1e-3);
			state.PauseTiming ();
			program_fixture::iterate_for (40);
			state.ResumeTiming ();
		}
	}
	const bool playing = all_playing ();
	std::vector<double> total;
	for (size_t i = 0; i < update_ms.size (); ++i) {
		total.push_back (update_ms[i] + draw_ms[i]);
	}
	auto mean = [] (std::vector<double> const& v) {
		double s = 0;
		for (double x : v) {
			s += x;
		}
		return v.empty () ? 0.0 : s / v.size ();
	};
	std::sort (total.begin (), total.end ());
	state.counters["refresh_ms"] = mean (total);
	state.counters["refresh_p90_ms"] = total.empty () ? 0.0 : total[total.size () * 9 / 10];
	state.counters["over_aim_share"] = total.empty () ? 0.0 : (double) (total.end () - std::upper_bound (total.begin (), total.end (), 5.0)) / total.size ();
	state.counters["update_ms"] = mean (update_ms);
	state.counters["draw_ms"] = mean (draw_ms);
	state.counters["aim_ms"] = 5;
	state.counters["strips"] = (double) page ()->shown_strips ().size ();
	state.counters["still_playing"] = playing ? 1 : 0;
}

BENCHMARK (BM_CuePageRefreshWith64PlayingClips)->Iterations (100)->Unit (benchmark::kMillisecond);

int
main (int argc, char** argv)
{
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	if (app && app->session ()) {
		app->unload_session (false, true);
	}
	program_fixture::stop_and_remove_home (home);
	return 0;
}
