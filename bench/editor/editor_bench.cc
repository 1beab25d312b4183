/* The editor on a session of 200 tracks and 5,000 regions (25 regions of
 * one file each): the time from handing the editor the session to its
 * first complete draw (rows made and laid out, every region view on the
 * screen with its waveforms drawn), and the time of one redraw after a zoom
 * step. Aims: first draw within 1 s ("to_aim": at most 1 meets it), zoom-step
 * redraw under 16 ms. */

#include <benchmark/benchmark.h>

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "waveview/wave_view.h"

#include "app/ui/velmor_ui.h"
#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "common/program_fixture.h"
#include "large_session.h"
#include "midi_bench_session.h"

using namespace Temporal;

namespace {

editor_bench::FilledSession bench;

using editor_bench::editor;
using editor_bench::settle;

bool
setup ()
{
	/* the rows come when the editor gets the session again */
	return bench.make ("praxel-editor-bench", false);
}

bool
draw_on_screen (int* blank = nullptr)
{
	return editor_bench::draw_on_screen (editor (), blank);
}

} // namespace

static void
BM_EditorFirstCompleteDraw (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	double total_ms = 0;
	int n = 0;
	for (auto _ : state) {
		editor ()->set_session (nullptr);
		settle ();
		VelmorWaveView::WaveView::clear_cache ();
		const gint64 t0 = g_get_monotonic_time ();
		editor ()->set_session (bench.session);
		settle ();
		program_fixture::wait_for ([] { return draw_on_screen (); }, 20000);
		const gint64 t1 = g_get_monotonic_time ();
		state.SetIterationTime ((t1 - t0) * 1e-6);
		total_ms += (t1 - t0) * 1e-3;
		++n;
	}
	state.counters["rows"] = editor ()->get_track_views ().size ();
	state.counters["first_draw_ms"] = n ? total_ms / n : 0;
	state.counters["to_aim"] = n ? total_ms / n / 1000.0 : 0;
}
BENCHMARK (BM_EditorFirstCompleteDraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (3);

/* One zoom step: the view change applied to every row and region view and
 * one redraw of the screen. The waveforms at the new zoom are drawn by a
 * worker and shown as they come (their earlier images, scaled, until then);
 * the time until all of them are there is the "waves_ms" counter, the waves
 * the first draw left blank the "blank_waves" counter. */
static void
BM_EditorZoomStepRedraw (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	if (editor ()->get_track_views ().empty ()) {
		editor ()->set_session (bench.session);
	}
	settle ();
	program_fixture::wait_for ([] { return draw_on_screen (); }, 20000);
	bool out = true;
	int steps = 0;
	double waves_total = 0;
	int blank_total = 0;
	gint64 change_us = 0, render_us = 0;
	for (auto _ : state) {
		/* in and out around the same zooms, so that every step is a real change */
		if (++steps % 4 == 0) {
			out = !out;
		}
		const gint64 t0 = g_get_monotonic_time ();
		editor ()->temporal_zoom_step (out);
		/* the view change applied (what is deferred to idle time is not) */
		for (;;) {
			EditingContext::VisualChange const& vc = editor ()->pending_visual_change_record ();
			if (vc.pending == 0 && vc.idle_handler_id < 0) {
				break;
			}
			g_main_context_iteration (nullptr, true);
		}
		const gint64 tc = g_get_monotonic_time ();
		int blank = 0;
		draw_on_screen (&blank);
		const gint64 t1 = g_get_monotonic_time ();
		blank_total += blank;
		state.SetIterationTime ((t1 - t0) * 1e-6);
		change_us += tc - t0;
		render_us += t1 - tc;
		state.PauseTiming ();
		program_fixture::wait_for ([] { return draw_on_screen (); }, 5000);
		settle ();
		waves_total += (g_get_monotonic_time () - t0) * 1e-3;
		state.ResumeTiming ();
	}
	state.counters["waves_ms"] = waves_total / std::max (1, steps);
	/* waves on the screen left blank by the first draw after a step */
	state.counters["blank_waves"] = (double) blank_total / std::max (1, steps);
	/* where the time goes: the rows and region views following the zoom, and the drawing */
	state.counters["change_ms"] = change_us * 1e-3 / std::max (1, steps);
	state.counters["render_ms"] = render_us * 1e-3 / std::max (1, steps);
}
BENCHMARK (BM_EditorZoomStepRedraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (40);

BENCHMARK_MAIN ();
