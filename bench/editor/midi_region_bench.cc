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

editor_bench::DenseRegion bench;

bool
setup ()
{
	return bench.make_on_screen ("praxel-midi-bench", [] (MidiTimeAxisView* row) { row->set_height (600); });
}

bool
drawn ()
{
	return bench.drawn ();
}

} // namespace

static void
BM_MidiRegionFirstDraw (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	for (auto _ : state) {
		bench.track->playlist ()->clear ();
		program_fixture::wait_for ([] { return bench.view () == nullptr; }, 5000);
		editor_bench::settle ();
		const gint64 t0 = g_get_monotonic_time ();
		bench.track->playlist ()->add_region (bench.region, timepos_t (0));
		program_fixture::wait_for ([] { return drawn (); }, 60000);
		const gint64 t1 = g_get_monotonic_time ();
		state.SetIterationTime ((t1 - t0) * 1e-6);
	}
	state.counters["notes"] = bench.view () ? bench.view ()->events ().size () : 0;
}
BENCHMARK (BM_MidiRegionFirstDraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

/* One redraw after a zoom step; the display pass after an edit of the
 * model (every item found again, laid out, and the canvas drawn); the canvas
 * alone drawing the region's notes (what each redraw includes); and what
 * the moving playhead asks for over the region: a strip a few pixels wide
 * drawn again, the notes outside it passed by. */
[[maybe_unused]] static const bool redraws = (editor_bench::register_redraws ("BM_MidiRegion", bench, setup, drawn), true);

BENCHMARK_MAIN ();
