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

editor_bench::DenseRegion bench;

bool
setup ()
{
	return bench.make_on_screen ("praxel-velocity-bench", [] (MidiTimeAxisView* row) {
		row->set_height (300);
		row->create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), true);
		row->velocity_lane ()->set_height (200);
	});
}

size_t
lollipops ()
{
	MidiRegionView* v = bench.view ();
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
	return bench.drawn ([] { return lollipops () == (size_t) editor_bench::DenseRegion::n_notes; });
}

} // namespace

/* One redraw after a zoom step; the display pass after an edit of the
 * model (every item and lollipop found again, laid out, and the canvas
 * drawn); the canvas alone drawing the region's notes and lollipops (what
 * each redraw includes); and what the moving playhead asks for over the
 * region and its lane: a strip a few pixels wide drawn again, the notes and
 * lollipops outside it passed by. */
[[maybe_unused]] static const bool redraws = (editor_bench::register_redraws ("BM_VelocityLane", bench, setup, drawn), true);

BENCHMARK_MAIN ();
