/* The editor's side pane on a session of 200 tracks and 5,000 regions:
 * filling the "Tracks & Busses" and "Regions" lists from the session, one
 * region move reaching the region list, and one redraw of the session
 * overview after its background changed. Aims: a fill under 300 ms, a
 * change under 5 ms, a redraw under 16 ms.
 *
 * Figures (RelWithDebInfo, xvfb-run, the shared 15-core build machine, three
 * runs each; track fill, region fill, one move, overview redraw):
 *
 *   main at 9c86778f, load average 20-21:
 *     25.5 / 170 / 9.17 / 5.63 ms, 24.3 / 166 / 9.20 / 5.41 ms, 29.9 / 206 / 12.5 / 7.65 ms
 *   (at a load of 33: moves of 10.8, 10.5 and 7.79 ms; the overview drew
 *   its whole image again for every region change, 78 % of a move)
 *
 *   a move draws only its row's band of the overview, the list writes the
 *   changed cells of the row at once, a row's regions of one colour are one
 *   stroke; load average 74-78:
 *     38.6 / 186 / 4.58 / 6.51 ms, 28.8 / 160 / 3.49 / 6.03 ms, 25.6 / 167 / 3.93 / 5.37 ms
 *   (at a load of 67: moves of 1.86 and 4.98 ms, redraws of 2.78 and 6.11 ms)
 *
 * What a move still costs: the overview's band (the rows under the pixel
 * rows of the moved region's row, each region's colour asked of its view)
 * and the session's extent, which the editor works out again over every
 * playlist after any region change, about half of it; the canvas drawing
 * the moved region view; the engine's playlist bookkeeping. */

#include <benchmark/benchmark.h>

#include <cairomm/surface.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_regions.h"
#include "editing/lists/editor_routes.h"
#include "editing/overviews/editor_summary.h"

#include "common/program_fixture.h"
#include "large_session.h"

namespace {

editor_bench::FilledSession bench;

using editor_bench::editor;

bool
setup ()
{
	return bench.make ("praxel-side-pane-bench", true);
}

} // namespace

static void
BM_SidePaneFillTrackList (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	EditorRoutes& routes = *editor ()->routes_page ();
	for (auto _ : state) {
		routes.set_session (nullptr);
		const gint64 t0 = g_get_monotonic_time ();
		routes.set_session (bench.session);
		routes.idle_update_mute_rec_solo_etc ();
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
	}
	state.counters["rows"] = routes.store ()->children ().size ();
}
BENCHMARK (BM_SidePaneFillTrackList)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

static void
BM_SidePaneFillRegionList (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	EditorRegions& regions = *editor ()->region_list ();
	for (auto _ : state) {
		const gint64 t0 = g_get_monotonic_time ();
		regions.redisplay ();
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
	}
	state.counters["rows"] = regions.model ()->children ().size ();
}
BENCHMARK (BM_SidePaneFillRegionList)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

/* A region moved: its row in the list shows the new position. */
static void
BM_SidePaneRegionMoveReachesTheList (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	std::shared_ptr<VELMOR::Region> r = bench.tracks.front ()->playlist ()->region_list ().front ();
	EditorRegions& regions = *editor ()->region_list ();
	int64_t step = 0;
	for (auto _ : state) {
		const Temporal::timepos_t to (r->position ().samples () + ((++step % 2) ? 480 : -480));
		const gint64 t0 = g_get_monotonic_time ();
		r->set_position (to);
		/* the change comes through the event loop */
		while (g_main_context_pending (nullptr)) {
			g_main_context_iteration (nullptr, false);
		}
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
	}
	state.counters["listed"] = (bool) regions.row_of (r);
}
BENCHMARK (BM_SidePaneRegionMoveReachesTheList)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (50);

/* The overview drawn again after its background changed (a region added or
 * removed makes it so). */
static void
BM_SidePaneOverviewRedraw (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	EditorSummary& summary = *editor ()->summary ();
	const int w = std::max (200, summary.get_width ());
	const int h = std::max (40, summary.get_height ());
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
	for (auto _ : state) {
		summary.set_background_dirty ();
		const gint64 t0 = g_get_monotonic_time ();
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
		cairo_rectangle_t area = { 0, 0, (double) w, (double) h };
		summary.render (cr, &area);
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
	}
}
BENCHMARK (BM_SidePaneOverviewRedraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

BENCHMARK_MAIN ();
