/* An automation lane of 100,000 events (ten minutes of a gain ride, one
 * event every 6 ms) at a zoom that shows the whole of it: the lane's first
 * draw (its line built from the list and the screen drawn) and one redraw
 * after a zoom step. Aim: under 16 ms each. And the pointer moving in the
 * smart tool over a time selection on the track and on its lane: the time
 * of one motion event's handling and the X requests it makes (aim: none
 * while the cursor stays, the event carries where the pointer is). */

#include <cmath>

#include <benchmark/benchmark.h>

#include <gtkmm/toggleaction.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

#include "common/program_fixture.h"
#include "large_session.h"
#include "midi_bench_session.h"

/* (after the toolkit's C++ headers: Xlib's macros clash with theirs) */
#include <gdk/gdkx.h>

using namespace Temporal;

namespace {

std::string home;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::shared_ptr<AutomationTimeAxisView> lane;
const int n_events = 100000;

using editor_bench::editor;
using editor_bench::settle;

void
apply_visual_change ()
{
	editor_bench::apply_view_change ();
}

bool
setup ()
{
	if (session) {
		return (bool) lane;
	}
	VELMOR::SourceList sources;
	VELMOR::AudioTrackList tl;
	if (!editor_bench::start_large_session ("praxel-lane-bench", 2.0, 1, home, app, session, sources, tl)) {
		return false;
	}
	editor ()->set_session (session);
	settle ();
	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if ((rtv = dynamic_cast<RouteTimeAxisView*> (tv))) {
			break;
		}
	}
	if (!rtv) {
		return false;
	}
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	const samplecnt_t sr = session->sample_rate ();
	const samplecnt_t step = 6 * sr / 1000;
	list->freeze ();
	for (int i = 0; i < n_events; ++i) {
		const double v = 0.5 + 0.45 * std::sin (i * 0.001);
		list->add (timepos_t ((samplepos_t) i * step), v, false, false);
	}
	list->thaw ();
	/* a session as long as the ride */
	session->set_session_extents (timepos_t (), timepos_t ((samplepos_t) n_events * step));
	rtv->show_gain_automation (true);
	lane = rtv->gain_automation_row ();
	/* the whole ride on the screen */
	const samplecnt_t width = editor ()->get_canvas ()->get_allocation ().get_width ();
	editor ()->reset_x_origin (0);
	editor ()->reset_zoom (std::max<samplecnt_t> (1, (samplecnt_t) n_events * step / std::max<samplecnt_t> (1, width - 100)));
	apply_visual_change ();
	settle ();
	return lane && lane->line ()->npoints () == (uint32_t) n_events
	       && editor ()->samples_per_pixel () * (editor ()->get_canvas ()->get_allocation ().get_width () - 100) >= (samplecnt_t) n_events * step * 9 / 10;
}

} // namespace

/* arg 0: the pointer elsewhere (the line alone); 1: in the lane, where
 * every point shows its square */
static void
point_squares_shown (bool yn)
{
	editor ()->set_entered_track (yn ? lane.get () : nullptr);
	settle ();
}

static void
BM_AutomationLaneFirstDraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session or no lane (run under xvfb-run)");
		return;
	}
	point_squares_shown (state.range (0));
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	for (auto _ : state) {
		/* the lane's line from nothing: every point made again */
		state.PauseTiming ();
		lane->line ()->set_height (lane->line ()->height () + 1);
		settle ();
		state.ResumeTiming ();
		const gint64 t0 = g_get_monotonic_time ();
		lane->line ()->reset ();
		editor_bench::render_canvas (canvas);
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
	}
	state.counters["points"] = lane->line ()->npoints ();
	uint32_t squares = 0;
	for (uint32_t i = 0; i < lane->line ()->npoints (); ++i) {
		squares += lane->line ()->nth (i)->visible ();
	}
	state.counters["squares"] = squares;
	point_squares_shown (false);
}
BENCHMARK (BM_AutomationLaneFirstDraw)->Arg (0)->Arg (1)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (10);

static void
BM_AutomationLaneZoomRedraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session or no lane (run under xvfb-run)");
		return;
	}
	point_squares_shown (state.range (0));
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	bool out = false;
	int steps = 0;
	gint64 change_us = 0, render_us = 0;
	for (auto _ : state) {
		if (++steps % 2 == 0) {
			out = !out;
		}
		const gint64 t0 = g_get_monotonic_time ();
		editor ()->temporal_zoom_step (out);
		apply_visual_change ();
		const gint64 t1 = g_get_monotonic_time ();
		editor_bench::render_canvas (canvas);
		const gint64 t2 = g_get_monotonic_time ();
		state.SetIterationTime ((t2 - t0) * 1e-6);
		change_us += t1 - t0;
		render_us += t2 - t1;
	}
	/* where the time goes: the lines following the zoom, and the drawing */
	state.counters["change_ms"] = change_us * 1e-3 / std::max (1, steps);
	state.counters["render_ms"] = render_us * 1e-3 / std::max (1, steps);
	point_squares_shown (false);
}
BENCHMARK (BM_AutomationLaneZoomRedraw)->Arg (0)->Arg (1)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

/* arg 0: over the track's selection; 1: over the lane's */
static void
BM_SmartMotionOverTimeSelection (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session or no lane (run under xvfb-run)");
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> smart = ActionManager::get_toggle_action ("Editor", "set-mouse-mode-object-range");
	if (!smart) {
		state.SkipWithError ("no smart mode action");
		return;
	}
	smart->set_active (true);
	TimeAxisView* row = state.range (0) ? static_cast<TimeAxisView*> (lane.get ()) : lane->get_parent ();
	if (!row) {
		state.SkipWithError ("no track row");
		return;
	}
	const samplecnt_t sr = session->sample_rate ();
	Selection& sel = editor ()->get_selection ();
	sel.set (row);
	sel.set (timepos_t (60 * sr), timepos_t (300 * sr));
	settle ();

	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	Display* dpy = GDK_DISPLAY_XDISPLAY (gdk_display_get_default ());
	const double spp = editor ()->samples_per_pixel ();
	/* along the row's lower half, inside the selection */
	const VelmorCanvas::Duple from = row->canvas_display ()->item_to_window (VelmorCanvas::Duple (100 * sr / spp, row->current_height () * 0.75));
	const double span = 150 * sr / spp;
	GdkEvent ev = {};
	ev.motion.type = GDK_MOTION_NOTIFY;
	ev.motion.window = canvas->get_window ()->gobj ();
	ev.motion.send_event = TRUE;
	int n = 0;
	unsigned long requests = 0;
	for (auto _ : state) {
		ev.motion.time += 10;
		ev.motion.x = from.x + std::fmod (n * 7.0, span);
		ev.motion.y = from.y;
		++n;
		const unsigned long r0 = XNextRequest (dpy);
		const gint64 t0 = g_get_monotonic_time ();
		gtk_widget_event (GTK_WIDGET (canvas->gobj ()), &ev);
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
		requests += XNextRequest (dpy) - r0;
	}
	state.counters["x_requests"] = (double) requests / std::max (1, n);
	sel.clear ();
	smart->set_active (false);
	settle ();
}
BENCHMARK (BM_SmartMotionOverTimeSelection)->Arg (0)->Arg (1)->UseManualTime ()->Unit (benchmark::kMicrosecond)->Iterations (500);

BENCHMARK_MAIN ();
