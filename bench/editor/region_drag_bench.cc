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

std::string home;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
const int n_tracks = 200;
const int regions_per_track = 25;

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

bool
setup ()
{
	if (session) {
		return true;
	}
	VELMOR::SourceList sources;
	VELMOR::AudioTrackList tl;
	/* the rows come when the editor gets the session again */
	if (!editor_bench::start_large_session ("praxel-drag-bench", 2.0, n_tracks, home, app, session, sources, tl)) {
		return false;
	}
	editor_bench::fill_half_second_regions (tl, sources, session->sample_rate (), regions_per_track);
	editor ()->set_session (session);
	program_fixture::wait_for ([] { return !editor ()->pending_idle_work (); }, 20000);
	return true;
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
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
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
