/* A region dragged across the 200 rows of a session of 5,000 regions (25
 * per track): the time of one motion event, from the event reaching the
 * canvas to the redraw of the screen after it, the dragged view moving a
 * row further each time. Aim: under 8 ms per motion event. */

#include <benchmark/benchmark.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "app/ui/velmor_ui.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "common/program_fixture.h"
#include "large_session.h"

using namespace Temporal;
using VelmorCanvas::Duple;

namespace {

editor_bench::FilledSession bench;
const int n_tracks = editor_bench::FilledSession::n_tracks;

using editor_bench::editor;

bool
setup ()
{
	return bench.make ("praxel-drag-bench", true);
}

void
redraw ()
{
	editor_bench::render_canvas (editor ()->get_canvas ());
}

void
send_button (GdkEventType type, Duple const& w)
{
	GdkEvent ev = {};
	ev.button.type = type;
	ev.button.x = w.x;
	ev.button.y = w.y;
	ev.button.button = 1;
	ev.button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
	editor ()->get_canvas ()->handle_event (&ev);
}

void
send_motion (Duple const& w)
{
	GdkEvent ev = {};
	ev.motion.type = GDK_MOTION_NOTIFY;
	ev.motion.x = w.x;
	ev.motion.y = w.y;
	ev.motion.state = GDK_BUTTON1_MASK;
	editor ()->get_canvas ()->handle_event (&ev);
}

} // namespace

static void
BM_RegionDragAcrossRows (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	RouteTimeAxisView* first = 0;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if ((first = dynamic_cast<RouteTimeAxisView*> (tv))) {
			break;
		}
	}
	if (!first || !first->view () || first->view ()->region_views ().empty ()) {
		state.SkipWithError ("no region views");
		return;
	}
	RegionView* rv = first->view ()->region_views ().back ();
	const Duple start = rv->get_canvas_group ()->item_to_window (Duple (rv->width () / 2, rv->height () / 2));
	const double row = first->current_height ();
	send_button (GDK_BUTTON_PRESS, start);
	int step = 0;
	int dir = 1;
	for (auto _ : state) {
		/* down a row each event, then back up */
		step += dir;
		if (step >= n_tracks - 1 || step <= 0) {
			dir = -dir;
		}
		const gint64 t0 = g_get_monotonic_time ();
		send_motion (Duple (start.x + step, start.y + step * row));
		redraw ();
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
	}
	state.counters["drags_active"] = editor ()->drag_active () ? 1 : 0;
	send_button (GDK_BUTTON_RELEASE, Duple (start.x + step, start.y + step * row));
	/* the drag was one undo step */
	editor ()->undo ();
}
BENCHMARK (BM_RegionDragAcrossRows)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (400);

BENCHMARK_MAIN ();
