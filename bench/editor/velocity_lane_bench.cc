/* The velocity lane of a MIDI track under a region of 20,000 notes, the
 * whole region on the screen: one redraw after a zoom step (every note and
 * its lollipop laid out again) and the display pass after the model changed
 * (every item and lollipop found again and laid out), each with the canvas
 * drawn. Aim: each redraw under 16 ms. */

#include <random>

#include <benchmark/benchmark.h>

#include "noktal/note.h"
#include "temporal/beats.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/velocity/velocity_ghost_region.h"

#include "common/program_fixture.h"
#include "large_session.h"
#include "midi_bench_session.h"

using namespace Temporal;

namespace {

std::string home;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::shared_ptr<VELMOR::MidiTrack> track;
std::shared_ptr<VELMOR::MidiRegion> region;
const int n_notes = 20000;
/* four notes a beat: 5,000 beats */
const Beats region_length (n_notes / 4 + 4, 0);

using editor_bench::apply_view_change;
using editor_bench::editor;
using editor_bench::settle;

MidiTimeAxisView*
row ()
{
	return editor_bench::first_midi_row ();
}

MidiRegionView*
view ()
{
	return editor_bench::midi_region_view (region);
}

bool
setup ()
{
	if (session) {
		return true;
	}
	if (!editor_bench::start_midi_session ("praxel-velocity-bench", home, app, session, track)) {
		return false;
	}
	row ()->set_height (300);
	row ()->create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), true);
	row ()->velocity_lane ()->set_height (200);

	region = editor_bench::make_dense_region (session, n_notes, region_length);
	if (!region) {
		return false;
	}
	/* the whole region on the screen */
	editor_bench::show_whole_region (region, region_length);
	return true;
}

size_t
lollipops ()
{
	MidiRegionView* v = view ();
	if (!v) {
		return 0;
	}
	for (GhostRegion* g : v->get_ghosts ()) {
		if (VelocityGhostRegion* vg = dynamic_cast<VelocityGhostRegion*> (g)) {
			return vg->n_lollipops ();
		}
	}
	return 0;
}

bool
drawn ()
{
	MidiRegionView* v = view ();
	if (!v || v->events ().size () != (size_t) n_notes || lollipops () != (size_t) n_notes) {
		return false;
	}
	editor_bench::render_canvas (editor ()->get_canvas ());
	return true;
}

} // namespace

static void
BM_VelocityLaneZoomRedraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	editor_bench::put_region (track, region, drawn);
	editor_bench::time_zoom_redraws (state);
}
BENCHMARK (BM_VelocityLaneZoomRedraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

/* The display pass after an edit of the model: every item and lollipop
 * found again, laid out, and the canvas drawn. */
static void
BM_VelocityLaneModelChanged (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	editor_bench::put_region (track, region, drawn);
	editor_bench::time_redraws (state, [] { view ()->model_changed (); });
}
BENCHMARK (BM_VelocityLaneModelChanged)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

/* The canvas alone drawing the region's notes and lollipops (what each
 * redraw above includes). */
static void
BM_VelocityLaneCanvasDraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	editor_bench::put_region (track, region, drawn);
	editor_bench::time_redraws (state);
}
BENCHMARK (BM_VelocityLaneCanvasDraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

/* What the moving playhead asks for over the region and its lane: a strip
 * a few pixels wide drawn again, the notes and lollipops outside it passed
 * by. */
static void
BM_VelocityLanePlayheadStripDraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	editor_bench::put_region (track, region, drawn);
	editor_bench::time_strip_redraws (state);
}
BENCHMARK (BM_VelocityLanePlayheadStripDraw)->UseManualTime ()->Unit (benchmark::kMicrosecond)->Iterations (200);

BENCHMARK_MAIN ();
