/*
 * Builds the sessions the editor benches run on and draws the editor's canvas into an offscreen
 * image. A session starts with the program, a stereo loop is imported, and tracks are made while
 * the editor holds no session; regions can then be laid on the tracks from the loop's sources. The
 * editor has to be handed the session again before it shows any rows, which lets a bench time that
 * step. Drawing goes through one image kept between calls, and the check for a complete screen
 * renders first and then looks at the waves in view.
 */
#include "large_session.h"

#include <glibmm/miscutils.h>

#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"

#include "canvas/canvas.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "waveview/wave_view.h"

#include "common/program_fixture.h"
#include "editing/editor_test_util.h"

using namespace Temporal;

namespace editor_bench {

Editor*
editor ()
{
	// Null when there is no instance or it is not an Editor; the callers here use the result
	// unchecked, so the program must be up first.
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

bool
start_large_session (char const* name, double loop_seconds, int n_tracks, std::string& home, VELMOR_UI*& app,
                     VELMOR::Session*& session, VELMOR::SourceList& sources, VELMOR::AudioTrackList& tracks,
                     bool mix_busses)
{
	if (!program_fixture::start_with_session (name, name, home, app, session)) {
		return false;
	}
	if (mix_busses && session->add_praxel_busses (VELMOR::Session::max_praxel_busses).size () != VELMOR::Session::max_praxel_busses) {
		return false;
	}
	// The window size decides how many rows and waves are on the screen, so timings taken at
	// different sizes do not compare.
	app->main_window_ref ().resize (1600, 1000);
	app->show_tabbable (app->tabbable_by_name ("editor"));
	const std::string path = Glib::build_filename (home, "loop.wav");
	if (!editor_test::write_stereo_wav (path, session->sample_rate (), loop_seconds, 0.5, 0.25)) {
		return false;
	}
	VELMOR::ImportStatus st;
	st.paths.push_back (path);
	session->import_files (st);
	// One source per channel of the stereo file.
	if (st.sources.size () != 2) {
		return false;
	}
	sources = st.sources;
	Editor* editor = dynamic_cast<Editor*> (PublicEditor::instance ());
	// Detached before the tracks are made, and left so on return: the caller attaches the session
	// when it wants the rows.
	editor->set_session (nullptr);
	tracks = session->new_audio_track (2, 2, 0, n_tracks, "T", VELMOR::PresentationInfo::max_order);
	return (int) tracks.size () == n_tracks;
}

void
fill_half_second_regions (VELMOR::AudioTrackList const& tracks, VELMOR::SourceList const& sources, VELMOR::samplecnt_t rate, int per_track)
{
	// At 48 kHz len is 24000 and regions start every 30000 samples, leaving gaps of 6000; 25 of
	// them end at 744000, or 15.5 s. Each starts at the source's beginning, so the sources must
	// last at least half a second.
	const samplecnt_t len = rate / 2;
	for (auto const& t : tracks) {
		std::shared_ptr<VELMOR::Playlist> pl = t->playlist ();
		pl->freeze ();
		for (int r = 0; r < per_track; ++r) {
			ZELT::PropertyList plist;
			plist.add (VELMOR::Properties::start, timepos_t ());
			plist.add (VELMOR::Properties::length, timecnt_t (len));
			plist.add (VELMOR::Properties::name, std::string ("r"));
			pl->add_region (VELMOR::RegionFactory::create (sources, plist, false), timepos_t ((samplepos_t) (r * (len + len / 4))));
		}
		pl->thaw ();
	}
}

bool
started (benchmark::State& state, bool started)
{
	// SkipWithError does not leave the benchmark function, so the caller must return on false.
	if (!started) {
		state.SkipWithError ("no session (run under xvfb-run)");
	}
	return started;
}

bool
start_filled_session (char const* name, int n_tracks, int per_track, std::string& home, VELMOR_UI*& app,
                      VELMOR::Session*& session, VELMOR::AudioTrackList& tracks)
{
	VELMOR::SourceList sources;
	if (!start_large_session (name, 2.0, n_tracks, home, app, session, sources, tracks)) {
		return false;
	}
	fill_half_second_regions (tracks, sources, session->sample_rate (), per_track);
	return true;
}

bool
FilledSession::make (char const* name, bool shown)
{
	// With a session already there, `shown` is not looked at.
	if (session) {
		return true;
	}
	if (!start_filled_session (name, n_tracks, regions_per_track, home, app, session, tracks)) {
		return false;
	}
	if (shown) {
		show_in_editor (session);
	}
	return true;
}

void
show_in_editor (VELMOR::Session* session, int timeout_ms)
{
	editor ()->set_session (session);
	program_fixture::wait_for ([] { return !editor ()->pending_idle_work (); }, timeout_ms);
}

void
render_canvas (VelmorCanvas::GtkCanvas* canvas)
{
	Gtk::Allocation a = canvas->get_allocation ();
	// Kept between calls so that repeated draws at one size do not pay for a new surface; a
	// changed allocation makes a new one.
	static Cairo::RefPtr<Cairo::ImageSurface> img;
	if (!img || img->get_width () != a.get_width () || img->get_height () != a.get_height ()) {
		img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, a.get_width (), a.get_height ());
	}
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
	canvas->prepare_for_render ();
	canvas->render (VelmorCanvas::Rect (0, 0, a.get_width (), a.get_height ()), cr);
}

/* Renders what is on screen; true once every shown wave has its image.
 * `blank` counts the shown waves that drew nothing (no image of their own
 * and none standing in). */
bool
draw_on_screen (Editor* ed, int* blank)
{
	// Rendered before the checks, so that they judge the waves as this draw left them.
	VelmorCanvas::GtkCanvas* canvas = ed->get_canvas ();
	Gtk::Allocation a = canvas->get_allocation ();
	editor_bench::render_canvas (canvas);
	const VelmorCanvas::Rect visible (0, 0, a.get_width (), a.get_height ());
	const double top = ed->get_y_origin ();
	const double bottom = top + a.get_height ();
	const samplepos_t left = ed->leftmost_sample ();
	const samplepos_t right = left + ed->current_page_samples ();
	bool complete = true;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		StreamView* sv = tv->view ();
		/* only what is on the screen */
		if (!sv || tv->hidden () || tv->y_position () > bottom || tv->y_position () + tv->effective_height () < top) {
			continue;
		}
		for (RegionView* rv : sv->region_views ()) {
			if (rv->region ()->position_sample () > right || rv->region ()->position_sample () + rv->region ()->length_samples () < left) {
				continue;
			}
			AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
			if (!arv) {
				continue;
			}
			// Ends the check even when `blank` is given, which then holds only the waves counted
			// so far.
			if (!arv->all_peaks_ready ()) {
				return false;
			}
			for (VelmorWaveView::WaveView* w : arv->waveviews ()) {
				const VelmorCanvas::Rect box = w->item_to_window (w->bounding_box ());
				if (!box.intersection (visible).empty () && w->visible () && !w->image_ready ()) {
					if (!blank) {
						return false;
					}
					complete = false;
					*blank += !w->showed_stand_in ();
				}
			}
		}
	}
	// Also true when no audio region is in view, so rows must be laid out before a wait on this
	// means anything.
	return complete;
}


} // namespace editor_bench
