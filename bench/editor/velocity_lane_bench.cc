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

#include "app/velmor_ui.h"
#include "editing/editor.h"
#include "editing/midi_region_view.h"
#include "editing/midi_stream_view.h"
#include "editing/midi_time_axis_view.h"
#include "editing/automation_time_axis_view.h"
#include "editing/velocity_ghost_region.h"

#include "common/program_fixture.h"
#include "large_session.h"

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

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

MidiTimeAxisView*
row ()
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (MidiTimeAxisView* m = dynamic_cast<MidiTimeAxisView*> (tv)) {
			return m;
		}
	}
	return nullptr;
}

MidiRegionView*
view ()
{
	MidiTimeAxisView* r = row ();
	if (!r || !r->midi_view ()) {
		return nullptr;
	}
	for (RegionView* rv : r->midi_view ()->region_views ()) {
		if (rv->region () == region) {
			return dynamic_cast<MidiRegionView*> (rv);
		}
	}
	return nullptr;
}

void
settle ()
{
	program_fixture::wait_for ([] { return !editor ()->pending_idle_work (); }, 10000);
}

void
apply_view_change ()
{
	for (;;) {
		EditingContext::VisualChange const& vc = editor ()->pending_visual_change_record ();
		if (vc.pending == 0 && vc.idle_handler_id < 0) {
			break;
		}
		g_main_context_iteration (nullptr, true);
	}
}

bool
setup ()
{
	if (session) {
		return true;
	}
	if (!program_fixture::start_with_session ("praxel-velocity-bench", "praxel-velocity-bench", home, app, session)) {
		return false;
	}
	app->main_window_ref ().resize (1600, 1000);
	app->show_tabbable (app->tabbable_by_name ("editor"));
	program_fixture::iterate_for (300);
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
	if (mt.empty ()) {
		return false;
	}
	track = mt.front ();
	if (!program_fixture::wait_for ([] { return row () != nullptr; }, 5000)) {
		return false;
	}
	row ()->set_height (300);
	row ()->create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), true);
	row ()->velocity_lane ()->set_height (200);

	std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("bench");
	std::shared_ptr<VELMOR::MidiModel> m = src->model ();
	if (!m) {
		m.reset (new VELMOR::MidiModel ());
		src->set_model (m);
	}
	{
		/* notes of every pitch from 36 to 96, a quarter beat apart, of
		 * different lengths and velocities */
		std::mt19937 rng (7);
		auto lm = m->write_lock ();
		for (int i = 0; i < n_notes; ++i) {
			const Beats at = Beats::ticks ((int64_t) i * Beats::PPQN / 4);
			const Beats len = Beats::ticks (Beats::PPQN / 8 + (int64_t) (rng () % (Beats::PPQN * 2)));
			m->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (i % 16, at, len, 36 + rng () % 61, 1 + rng () % 127)));
		}
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("bench"));
	plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
	plist.add (VELMOR::Properties::length, timecnt_t (region_length, timepos_t (Beats ())));
	region = std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
	if (!region) {
		return false;
	}
	/* the whole region on the screen */
	const samplecnt_t len = region->source_beats_to_absolute_time (region_length).samples ();
	editor ()->temporal_zoom (std::max<samplecnt_t> (1, len / 1200));
	apply_view_change ();
	settle ();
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
	if (!view ()) {
		track->playlist ()->add_region (region, timepos_t (0));
	}
	program_fixture::wait_for ([] { return drawn (); }, 60000);
	settle ();
	int steps = 0;
	bool out = false;
	for (auto _ : state) {
		if (steps++ % 2 == 0) {
			out = !out;
		}
		const gint64 t0 = g_get_monotonic_time ();
		editor ()->temporal_zoom_step (out);
		apply_view_change ();
		editor_bench::render_canvas (editor ()->get_canvas ());
		const gint64 t1 = g_get_monotonic_time ();
		state.SetIterationTime ((t1 - t0) * 1e-6);
		state.PauseTiming ();
		settle ();
		state.ResumeTiming ();
	}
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
	if (!view ()) {
		track->playlist ()->add_region (region, timepos_t (0));
	}
	program_fixture::wait_for ([] { return drawn (); }, 60000);
	settle ();
	for (auto _ : state) {
		const gint64 t0 = g_get_monotonic_time ();
		view ()->model_changed ();
		editor_bench::render_canvas (editor ()->get_canvas ());
		const gint64 t1 = g_get_monotonic_time ();
		state.SetIterationTime ((t1 - t0) * 1e-6);
	}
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
	if (!view ()) {
		track->playlist ()->add_region (region, timepos_t (0));
	}
	program_fixture::wait_for ([] { return drawn (); }, 60000);
	settle ();
	for (auto _ : state) {
		const gint64 t0 = g_get_monotonic_time ();
		editor_bench::render_canvas (editor ()->get_canvas ());
		const gint64 t1 = g_get_monotonic_time ();
		state.SetIterationTime ((t1 - t0) * 1e-6);
	}
}
BENCHMARK (BM_VelocityLaneCanvasDraw)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

BENCHMARK_MAIN ();
