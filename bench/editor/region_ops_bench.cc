/* The editor's region operations on a large session, each timed to its
 * finished undo step: a split at the playhead across 200 selected tracks
 * (one region under the playhead on each), and a paste of 1,000 regions
 * from the cut buffer. Every operation is undone between iterations,
 * outside the timing. Aim: under 100 ms each.
 * And Strip Silence placing its pieces: a two-hour region cut, by silences
 * already found, into 14,400 pieces of half a second, each with its view
 * in the editor (aim: under 1 s). */

#include <benchmark/benchmark.h>

#include "zelt/xml.h"

#include "velmor/edit/strip_silence.h"
#include "velmor/media/playlist.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/context/selection.h"

#include "common/program_fixture.h"
#include "large_session.h"

using namespace Temporal;

namespace {

std::string home;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
const int n_tracks = 200;
const int n_pasted = 1000;

using editor_bench::editor;

TrackViewList
rows ()
{
	TrackViewList v;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (dynamic_cast<RouteTimeAxisView*> (tv)) {
			v.push_back (tv);
		}
	}
	return v;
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
	if (!editor_bench::start_large_session ("praxel-ops-bench", 4.0, n_tracks, home, app, session, sources, tl)) {
		return false;
	}
	const samplecnt_t sr = session->sample_rate ();
	for (auto const& t : tl) {
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t ());
		plist.add (VELMOR::Properties::length, timecnt_t (4 * sr));
		plist.add (VELMOR::Properties::name, std::string ("r"));
		t->playlist ()->add_region (VELMOR::RegionFactory::create (sources, plist, false), timepos_t ());
	}
	/* the first track also holds 1,000 short regions after 10 s, to copy */
	std::shared_ptr<VELMOR::Playlist> pl = tl.front ()->playlist ();
	pl->freeze ();
	for (int i = 0; i < n_pasted; ++i) {
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t ());
		plist.add (VELMOR::Properties::length, timecnt_t (sr / 100));
		plist.add (VELMOR::Properties::name, std::string ("p"));
		pl->add_region (VELMOR::RegionFactory::create (sources, plist, false), timepos_t ((samplepos_t) (10 * sr + i * sr / 50)));
	}
	pl->thaw ();
	editor_bench::show_in_editor (session, 30000);
	return true;
}

} // namespace

static void
BM_SplitAtPlayheadAcross200Tracks (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	const samplecnt_t sr = session->sample_rate ();
	editor ()->set_edit_point_preference (Editing::EditAtPlayhead);
	session->request_locate (sr, false, VELMOR::MustStop, VELMOR::TRS_UI);
	if (!program_fixture::wait_for ([sr] { return session->audible_sample () == sr; }, 10000)) {
		state.SkipWithError ("the playhead did not move");
		return;
	}
	const TrackViewList all = rows ();
	editor ()->get_selection ().set (all);
	program_fixture::wait_for ([&all] { return editor ()->get_selection ().tracks.size () == all.size (); }, 10000);
	for (auto _ : state) {
		const uint32_t depth = session->undo_depth ();
		const gint64 t0 = g_get_monotonic_time ();
		editor ()->split_region ();
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
		if (session->undo_depth () != depth + 1) {
			state.SkipWithError ("the split left no undo step");
			break;
		}
		editor ()->undo ();
		program_fixture::iterate_for (0);
	}
}
BENCHMARK (BM_SplitAtPlayheadAcross200Tracks)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

static void
BM_PasteOf1000Regions (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	const samplecnt_t sr = session->sample_rate ();
	const TrackViewList all = rows ();
	TrackViewList first (std::list<TimeAxisView*> (1, all.front ()));
	editor ()->get_selection ().set (first);
	program_fixture::wait_for ([&all] { return editor ()->get_selection ().selected (all.front ()); }, 10000);
	editor ()->get_selection ().set (timepos_t (10 * sr), timepos_t (40 * sr));
	editor ()->copy ();
	TrackViewList second (std::list<TimeAxisView*> (1, all.back ()));
	editor ()->get_selection ().set (second);
	program_fixture::wait_for ([&all] { return editor ()->get_selection ().selected (all.back ()); }, 10000);
	for (auto _ : state) {
		const gint64 t0 = g_get_monotonic_time ();
		const bool pasted = editor ()->paste_internal (timepos_t (60 * sr), 1);
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
		if (!pasted) {
			state.SkipWithError ("nothing was pasted");
			break;
		}
		editor ()->undo ();
		program_fixture::iterate_for (0);
	}
	state.counters["regions"] = n_pasted;
}
BENCHMARK (BM_PasteOf1000Regions)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

/* the silences of two hours cut into half-second pieces: a quarter second
 * of silence after each */
static void
BM_StripSilencePlaces14400PiecesOfTwoHours (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	const samplecnt_t sr = session->sample_rate ();
	const samplecnt_t len = 2 * 3600 * sr;
	const int pieces = 14400;
	const samplepos_t at = 100 * sr;
	/* a silent source as long as two hours, on the middle track */
	XMLNode node ("Source");
	node.set_property ("name", std::string ("two-hours"));
	std::shared_ptr<VELMOR::Source> src = VELMOR::SourceFactory::createSilent (*session, node, len, (float) sr);
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t ());
	plist.add (VELMOR::Properties::length, timecnt_t (len));
	plist.add (VELMOR::Properties::name, std::string ("two-hours"));
	std::shared_ptr<VELMOR::Region> whole = VELMOR::RegionFactory::create (src, plist, false);
	const TrackViewList all = rows ();
	RouteTimeAxisView* row = dynamic_cast<RouteTimeAxisView*> (*std::next (all.begin (), n_tracks / 2));
	std::shared_ptr<VELMOR::Playlist> pl = row->playlist ();
	pl->add_region (whole, timepos_t (at));
	program_fixture::wait_for ([row, whole] { return row->view ()->find_view (whole) != nullptr; }, 10000);
	const samplecnt_t step = len / pieces;
	VELMOR::StripSilence::Silences silences;
	for (int i = 0; i < pieces; ++i) {
		silences.push_back ({ at + i * step + step * 2 / 3, at + (i + 1) * step - (i + 1 == pieces ? 0 : 1) });
	}
	for (auto _ : state) {
		RegionView* rv = row->view ()->find_view (whole);
		if (!rv) {
			state.SkipWithError ("the region has no view");
			break;
		}
		editor ()->get_selection ().set (rv);
		VELMOR::StripSilence::SilenceMap map;
		map[whole] = silences;
		VELMOR::StripSilence ss (*session, map, 64);
		const uint32_t depth = session->undo_depth ();
		const size_t before = pl->n_regions ();
		const gint64 t0 = g_get_monotonic_time ();
		editor ()->apply_filter (ss, "strip silence");
		/* until every piece has its view */
		program_fixture::wait_for ([row, pl] { return row->view ()->region_views ().size () == pl->n_regions (); }, 600000);
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
		if (session->undo_depth () != depth + 1 || pl->n_regions () != before - 1 + pieces) {
			state.SkipWithError ("the pieces were not placed");
			break;
		}
		if (row->view ()->region_views ().size () != pl->n_regions ()) {
			state.SkipWithError ("not every piece has its view");
			break;
		}
	}
	state.counters["pieces"] = pieces;
}
/* (once: the cut is not undone, the pieces of the first stay) */
BENCHMARK (BM_StripSilencePlaces14400PiecesOfTwoHours)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (1);

BENCHMARK_MAIN ();
