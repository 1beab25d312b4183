/* A MIDI region of 20,000 notes on a MIDI track's lane, the whole region on
 * the screen: the time from adding the region to the playlist to its first
 * complete draw (region view made, one item per note laid out, the canvas
 * drawn), the time of one redraw after a zoom step (every note laid out
 * again), and the display pass after the model changed (every item found
 * again and laid out). Aim: each redraw under 16 ms. */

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
	if (!editor_bench::start_midi_session ("praxel-midi-bench", home, app, session, track)) {
		return false;
	}
	row ()->set_height (600);

	region = editor_bench::make_dense_region (session, n_notes, region_length);
	if (!region) {
		return false;
	}
	/* the whole region on the screen */
	editor_bench::show_whole_region (region, region_length);
	return true;
}

bool
drawn ()
{
	MidiRegionView* v = view ();
	if (!v || v->events ().size () != (size_t) n_notes) {
		return false;
	}
	editor_bench::render_canvas (editor ()->get_canvas ());
	return true;
}

} // namespace

static void
BM_MidiRegionFirstDraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	for (auto _ : state) {
		track->playlist ()->clear ();
		program_fixture::wait_for ([] { return view () == nullptr; }, 5000);
		settle ();
		const gint64 t0 = g_get_monotonic_time ();
		track->playlist ()->add_region (region, timepos_t (0));
		program_fixture::wait_for ([] { return drawn (); }, 60000);
		const gint64 t1 = g_get_monotonic_time ();
		state.SetIterationTime ((t1 - t0) * 1e-6);
	}
	state.counters["notes"] = view () ? view ()->events ().size () : 0;
}
BENCHMARK (BM_MidiRegionFirstDraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

static void
BM_MidiRegionZoomRedraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	editor_bench::put_region (track, region, drawn);
	editor_bench::time_zoom_redraws (state);
}
BENCHMARK (BM_MidiRegionZoomRedraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

/* The display pass after an edit of the model: every item found again,
 * laid out, and the canvas drawn. */
static void
BM_MidiRegionModelChanged (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	editor_bench::put_region (track, region, drawn);
	editor_bench::time_redraws (state, [] { view ()->model_changed (); });
}
BENCHMARK (BM_MidiRegionModelChanged)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

/* The canvas alone drawing the region's notes (what each redraw above
 * includes). */
static void
BM_MidiRegionCanvasDraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	editor_bench::put_region (track, region, drawn);
	editor_bench::time_redraws (state);
}
BENCHMARK (BM_MidiRegionCanvasDraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

/* What the moving playhead asks for over the region: a strip a few pixels
 * wide drawn again, the notes outside it passed by. */
static void
BM_MidiRegionPlayheadStripDraw (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	editor_bench::put_region (track, region, drawn);
	editor_bench::time_strip_redraws (state);
}
BENCHMARK (BM_MidiRegionPlayheadStripDraw)->UseManualTime ()->Unit (benchmark::kMicrosecond)->Iterations (200);

BENCHMARK_MAIN ();
