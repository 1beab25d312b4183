/*
 * Builds a session with one MIDI track and a dense region of notes, brings the region onto the
 * editor's canvas and times its redraws. DenseRegion keeps the session, track and region for the
 * whole run: make fills them once, put_region places the region on the playlist, and the timing
 * loops then draw the canvas of the one shared editor. Views are looked up from the region at each
 * use instead of being stored. Waiting is done by running the main loop, so that the editor can
 * make its rows and views meanwhile.
 */
#include "midi_bench_session.h"

#include <algorithm>
#include <random>

#include "noktal/note.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"

#include "app/ui/velmor_ui.h"
#include "canvas/canvas.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"

#include "common/program_fixture.h"
#include "large_session.h"

using namespace Temporal;

namespace editor_bench {

MidiTimeAxisView*
first_midi_row ()
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (MidiTimeAxisView* m = dynamic_cast<MidiTimeAxisView*> (tv)) {
			return m;
		}
	}
	return nullptr;
}

MidiRegionView*
midi_region_view (std::shared_ptr<VELMOR::MidiRegion> const& region)
{
	MidiTimeAxisView* r = first_midi_row ();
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
	// The test comes before the wait, so with nothing pending this returns without running the
	// main loop. Otherwise the blocking iteration sleeps until a source is ready instead of
	// spinning.
	for (;;) {
		EditingContext::VisualChange const& vc = editor ()->pending_visual_change_record ();
		if (vc.pending == 0 && vc.idle_handler_id < 0) {
			break;
		}
		g_main_context_iteration (nullptr, true);
	}
}

bool
start_midi_session (char const* name, std::string& home, VELMOR_UI*& app, VELMOR::Session*& session,
                    std::shared_ptr<VELMOR::MidiTrack>& track)
{
	if (!program_fixture::start_with_session (name, name, home, app, session)) {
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
	return program_fixture::wait_for ([] { return first_midi_row () != nullptr; }, 5000);
}

std::shared_ptr<VELMOR::MidiRegion>
make_dense_region (VELMOR::Session* session, int n_notes, Beats const& length)
{
	std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("bench");
	std::shared_ptr<VELMOR::MidiModel> m = src->model ();
	if (!m) {
		m.reset (new VELMOR::MidiModel ());
		src->set_model (m);
	}
	{
		// The fixed seed repeats the same draws each run. The inner scope releases the write lock
		// before the region is created from the source.
		std::mt19937 rng (7);
		auto lm = m->write_lock ();
		for (int i = 0; i < n_notes; ++i) {
			// Multiplying before dividing keeps the quarter-beat grid from drifting: note 5 starts
			// at 5 * PPQN / 4, which is 1.25 beats.
			const Beats at = Beats::ticks ((int64_t) i * Beats::PPQN / 4);
			// From an eighth of a beat to just under 2 1/8 beats. With 20,000 notes the last
			// starts at beat 4,999.75 and so ends before 5,002, inside the 5,004 beats of
			// DenseRegion::length.
			const Beats len = Beats::ticks (Beats::PPQN / 8 + (int64_t) (rng () % (Beats::PPQN * 2)));
			// A channel comes round again after 16 notes, or 4 beats, which is longer than any
			// note, so notes on one channel never overlap. Velocity starts at 1 because MIDI reads
			// a note-on of velocity 0 as a note-off.
			m->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (i % 16, at, len, 36 + rng () % 61, 1 + rng () % 127)));
		}
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("bench"));
	plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
	plist.add (VELMOR::Properties::length, timecnt_t (length, timepos_t (Beats ())));
	return std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
}

void
show_whole_region (std::shared_ptr<VELMOR::MidiRegion> const& region, Beats const& length)
{
	const samplecnt_t len = region->source_beats_to_absolute_time (length).samples ();
	// Samples per pixel for a region about 1200 pixels wide, within the 1600 of the window. The
	// division rounds down (3,000 samples give 2, so 1500 pixels), and the lower bound of 1 covers
	// regions under 1200 samples.
	editor ()->temporal_zoom (std::max<samplecnt_t> (1, len / 1200));
	apply_view_change ();
	settle ();
}

bool
DenseRegion::make (char const* name, std::function<void (MidiTimeAxisView*)> const& shape_row)
{
	if (session) {
		return true;
	}
	if (!start_midi_session (name, home, app, session, track)) {
		return false;
	}
	// The row exists by now, as start_midi_session succeeds only once it has appeared. Shaping it
	// first means the region's view is later made in a row that has its final form.
	if (shape_row) {
		shape_row (first_midi_row ());
	}
	region = make_dense_region (session, n_notes, length ());
	return (bool) region;
}

bool
DenseRegion::make_on_screen (char const* name, std::function<void (MidiTimeAxisView*)> const& shape_row)
{
	// Read before make, which sets the session. Later calls leave the zoom as the previous
	// benchmark left it.
	const bool first = !session;
	if (!make (name, shape_row)) {
		return false;
	}
	if (first) {
		show_whole_region (region, length ());
	}
	return true;
}

MidiRegionView*
DenseRegion::view () const
{
	return midi_region_view (region);
}

bool
DenseRegion::drawn (std::function<bool ()> const& more) const
{
	MidiRegionView* v = view ();
	// The cheap checks come first, so a poll that finds the layout incomplete returns without
	// paying for a draw.
	if (!v || v->events ().size () != (size_t) n_notes || (more && !more ())) {
		return false;
	}
	render_canvas (editor ()->get_canvas ());
	return true;
}

void
put_region (std::shared_ptr<VELMOR::MidiTrack> const& track, std::shared_ptr<VELMOR::MidiRegion> const& region,
            std::function<bool ()> const& drawn)
{
	if (!midi_region_view (region)) {
		track->playlist ()->add_region (region, timepos_t (0));
	}
	program_fixture::wait_for (drawn, 60000);
	settle ();
}

void
time_redraws (benchmark::State& state, std::function<void ()> const& work)
{
	for (auto _ : state) {
		const gint64 t0 = g_get_monotonic_time ();
		if (work) {
			work ();
		}
		render_canvas (editor ()->get_canvas ());
		// The clock counts microseconds and SetIterationTime takes seconds.
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
	}
}

void
time_zoom_redraws (benchmark::State& state)
{
	int steps = 0;
	bool out = false;
	double layout_us = 0;
	double draw_us = 0;
	for (auto _ : state) {
		// The direction flips before steps 0, 2, 4 and so on, giving true, true, false, false.
		// Twenty iterations thus make ten steps each way, and the zoom does not wander off.
		if (steps++ % 2 == 0) {
			out = !out;
		}
		const gint64 t0 = g_get_monotonic_time ();
		editor ()->temporal_zoom_step (out);
		apply_view_change ();
		const gint64 tl = g_get_monotonic_time ();
		render_canvas (editor ()->get_canvas ());
		const gint64 t1 = g_get_monotonic_time ();
		state.SetIterationTime ((t1 - t0) * 1e-6);
		layout_us += tl - t0;
		draw_us += t1 - tl;
		// Work left over from this step is finished here, so that it does not count towards the
		// next one.
		state.PauseTiming ();
		settle ();
		state.ResumeTiming ();
	}
	if (steps > 0) {
		state.counters["layout_ms"] = layout_us / steps / 1000.0;
		state.counters["draw_ms"] = draw_us / steps / 1000.0;
	}
}

void
time_strip_redraws (benchmark::State& state)
{
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	Gtk::Allocation a = canvas->get_allocation ();
	// Made once, ahead of the loop, so that allocating the image is not timed.
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, a.get_width (), a.get_height ());
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
	int x = 100;
	for (auto _ : state) {
		const VelmorCanvas::Rect strip (x, 0, x + 3, a.get_height ());
		const gint64 t0 = g_get_monotonic_time ();
		// A clip can only shrink the one in force. Without save and restore, the second strip
		// would meet the first in an empty area and nothing more would be drawn.
		cr->save ();
		cr->rectangle (strip.x0, strip.y0, strip.width (), strip.height ());
		cr->clip ();
		canvas->render (strip, cr);
		cr->restore ();
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
		// The 100 is added again each time, so the strip moves by 107 pixels: 100, 207, 314, up to
		// 1063, then 170. x stays between 100 and 1099.
		x = 100 + (x + 7) % 1000;
	}
}

void
register_redraws (std::string const& prefix, DenseRegion& bench, bool (*setup) (), bool (*drawn) ())
{
	// The benchmarks run after this function has returned, so the lambdas hold a pointer to the
	// caller's object, which must outlive them. Each one calls ready itself and can therefore be
	// run alone through a filter.
	DenseRegion* b = &bench;
	auto ready = [b, setup, drawn] (benchmark::State& state) {
		if (!started (state, setup ())) {
			return false;
		}
		put_region (b->track, b->region, drawn);
		return true;
	};
	benchmark::RegisterBenchmark ((prefix + "ZoomRedraw").c_str (), [ready] (benchmark::State& state) {
		if (ready (state)) {
			time_zoom_redraws (state);
		}
	})->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);
	benchmark::RegisterBenchmark ((prefix + "ModelChanged").c_str (), [ready, b] (benchmark::State& state) {
		if (ready (state)) {
			time_redraws (state, [b] { b->view ()->model_changed (); });
		}
	})->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);
	benchmark::RegisterBenchmark ((prefix + "CanvasDraw").c_str (), [ready] (benchmark::State& state) {
		if (ready (state)) {
			time_redraws (state);
		}
	})->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);
	benchmark::RegisterBenchmark ((prefix + "PlayheadStripDraw").c_str (), [ready] (benchmark::State& state) {
		if (ready (state)) {
			time_strip_redraws (state);
		}
	})->UseManualTime ()->Unit (benchmark::kMicrosecond)->Iterations (200);
}

} // namespace editor_bench
