/* The editor tab in process: the program object with a session on the
 * dummy backend, its rows for tracks, busses and VCAs, imported audio shown
 * as region views with one waveform per channel, row heights and layer
 * display, selections, and the editor's saved state. */

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include <gdkmm/screen.h>
#include <gtkmm/imagemenuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "zelt/string_convert.h"
#include "zelt/undo.h"

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "velmor/mixer/io.h"

#include "import/sound_file_omega.h"
#include "editing/rows/audio_stream_view.h"

#include "velmor/control/controls.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/butler.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/file_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_media.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/curve.h"
#include "canvas/canvas.h"
#include "zedor2ezu/actions.h"
#include "canvas/container.h"
#include "canvas/poly_line.h"
#include "canvas/rectangle.h"
#include "waveview/wave_view.h"
#include "widgets/containers.h"
#include "widgets/tabbable.h"
#include "widgets/velmor_button.h"

#include "app/ui/velmor_ui.h"
#include "config/gui_object_state.h"
#include "config/ui_config.h"
#include "dialogs/routes/add_route_dialog.h"
#include "editing/properties/audio_region_editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "export/analysis_window.h"
#include "export/export_report.h"
#include "export/pol_max_result.h"
#include "editing/editor/editor.h"
#include "editing/context/mouse_cursors.h"
#include "editing/editor/editor_cursor.h"
#include "editing/regions/region_peak_cursor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/vca_time_axis_view.h"
#include "editing/markers/velmor_marker.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"
#include "../../common/widget_events.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* The first audio region view of a row, once its peaks are drawn. */
AudioRegionView*
ready_region_view (RouteTimeAxisView* rtv)
{
	if (!rtv || !rtv->view ()) {
		return nullptr;
	}
	for (RegionView* rv : rtv->view ()->region_views ()) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (arv && arv->all_peaks_ready ()) {
			return arv;
		}
	}
	return nullptr;
}

class EditorTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-editor", "praxel-editor-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		ASSERT_TRUE (app->tabbable_by_name ("editor"));
		app->main_window_ref ().resize (1200, 900);
		app->show_tabbable (app->tabbable_by_name ("editor"));
		/* the waveform cases tell a wave's ink from the region's colour at
		 * the top of its band: regions filled flat, without the gradient
		 * that darkens them toward their bottom */
		UIConfiguration::instance ().set_timeline_item_gradient_depth (0.f);
		program_fixture::iterate_for (300);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

VELMOR_UI::AddRouteRequest
request (VELMOR_UI::AddRouteRequest::TypeWanted type, int count, std::string const& name)
{
	VELMOR_UI::AddRouteRequest r;
	r.type = type;
	r.count = count;
	r.name_template = name;
	return r;
}

/* Imports a fresh stereo file as a new track called after the file. */
RouteTimeAxisView*
import_stereo (std::string const& name, double left, double right)
{
	const std::string path = Glib::build_filename (tmpdir, name + ".wav");
	if (!editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, left, right)) {
		return nullptr;
	}
	editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ((samplepos_t) session->sample_rate ()));
	RouteTimeAxisView* rtv = nullptr;
	wait_for ([&rtv, &name] { return (rtv = row_of (name)) != nullptr; });
	return rtv;
}

/* The "Stereo" track the cases share, imported by the first that asks for
 * it (a case run on its own imports it itself). */
RouteTimeAxisView*
stereo_row ()
{
	RouteTimeAxisView* rtv = row_of ("Stereo");
	return rtv ? rtv : import_stereo ("Stereo", 0.5, 0.125);
}

/* The row's first audio region view once its peaks are drawn (null when
 * they are not within ten seconds). */
AudioRegionView*
region_view_once_ready (RouteTimeAxisView* rtv)
{
	AudioRegionView* arv = nullptr;
	wait_for ([&arv, rtv] { return (arv = ready_region_view (rtv)) != nullptr; }, 10000);
	return arv;
}

/* The editor zoomed to `samples_per_pixel` and scrolled to show the row,
 * each settled. */
::testing::AssertionResult
zoomed_onto (RouteTimeAxisView* rtv, samplecnt_t samples_per_pixel)
{
	editor ()->temporal_zoom (samples_per_pixel);
	if (!settle ()) {
		return ::testing::AssertionFailure () << "the zoom did not settle";
	}
	editor ()->ensure_time_axis_view_is_visible (*rtv, true);
	if (!settle ()) {
		return ::testing::AssertionFailure () << "the scroll to the row did not settle";
	}
	return ::testing::AssertionSuccess ();
}

/* The editor's actions `names`, in their order, in `acts`. */
template <size_t N>
::testing::AssertionResult
editor_actions (const char* const (&names)[N], std::vector<Glib::RefPtr<Gtk::Action>>& acts)
{
	for (const char* n : names) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", n, false);
		if (!a) {
			return ::testing::AssertionFailure () << "no editor action " << n;
		}
		acts.push_back (a);
	}
	return ::testing::AssertionSuccess ();
}

/* The playhead at the start, the row's track armed and the session
 * recording as it rolls. */
::testing::AssertionResult
record_from_the_start (RouteTimeAxisView* rtv)
{
	session->request_locate (0, false, VELMOR::MustStop);
	if (!wait_for ([] { return session->transport_sample () == 0; })) {
		return ::testing::AssertionFailure () << "the playhead did not reach the start";
	}
	rtv->track ()->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_roll ();
	return ::testing::AssertionSuccess ();
}

/* The transport stopped, the take written out, the track disarmed and the
 * session no longer recording. */
::testing::AssertionResult
stop_recording (RouteTimeAxisView* rtv)
{
	session->request_stop ();
	if (!wait_for ([] { return !session->transport_rolling (); }, 5000)) {
		return ::testing::AssertionFailure () << "the transport did not stop";
	}
	if (!rtv->track ()->disk_writer ()->wait_until_finished (10000)) {
		return ::testing::AssertionFailure () << "the take was not written out";
	}
	rtv->track ()->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	session->disable_record (false, true);
	return ::testing::AssertionSuccess ();
}

} // namespace

TEST_F (EditorTest, RowsForTracksBussesAndVcasInPresentationOrder)
{
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioTrack, 2, "Gtr")));
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioBus, 1, "Verb")));
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::VCAMaster, 1, "Drums VCA")));
	ASSERT_TRUE (settle ());

	std::vector<std::string> names;
	int last_order = -1;
	bool vca_row = false;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		ASSERT_TRUE (tv->stripable ());
		const int order = (int) tv->stripable ()->presentation_info ().order ();
		EXPECT_GE (order, last_order) << tv->name ();
		last_order = order;
		names.push_back (tv->name ());
		/* the header shows the object's name */
		EXPECT_EQ (tv->stripable ()->name (), tv->name_label.get_text ());
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			/* only tracks can record or have playlists */
			EXPECT_EQ (rtv->is_track (), (rtv->rec_enable_button && rtv->rec_enable_button->get_parent () != nullptr)) << tv->name ();
			EXPECT_EQ (rtv->is_track (), rtv->playlist_button.get_parent () != nullptr) << tv->name ();
			EXPECT_TRUE (rtv->gpm_gain_slider ());
			EXPECT_TRUE (rtv->level_meter ());
		}
		if (dynamic_cast<VCATimeAxisView*> (tv)) {
			vca_row = true;
		}
		/* each shown row has its header in the header column */
		EXPECT_TRUE (tv->controls_event_box ().get_parent () == &editor ()->controls_vbox ()) << tv->name ();
	}
	EXPECT_TRUE (vca_row);
	EXPECT_NE (std::find (names.begin (), names.end (), "Gtr 1"), names.end ());
	EXPECT_TRUE (std::any_of (names.begin (), names.end (), [] (std::string const& n) { return n.compare (0, 4, "Verb") == 0; }));

	/* rows stack downwards without gaps */
	double y = 0;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (tv->hidden ()) {
			continue;
		}
		EXPECT_EQ (y, tv->y_position ()) << tv->name ();
		y += tv->effective_height ();
	}

	/* the header's buttons show the route's mute and record state */
	RouteTimeAxisView* gtr = row_of ("Gtr 1");
	ASSERT_TRUE (gtr);
	gtr->route ()->mute_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([gtr] { return gtr->mute_button->active_state () == Zedor2ezu::ExplicitActive; }));
	gtr->route ()->mute_control ()->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([gtr] { return gtr->mute_button->active_state () == Zedor2ezu::Off; }));
	gtr->track ()->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([gtr] { return gtr->rec_enable_button->active_state () != Zedor2ezu::Off; }));
	gtr->track ()->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
}

/* The console's mix busses start hidden in the editor, by a flag of their own
 * that showing and hiding them again follows. */
TEST_F (EditorTest, ConsoleMixBussesStartHiddenInTheEditor)
{
	ASSERT_FALSE (session->add_praxel_busses (2).empty ());
	ASSERT_TRUE (settle ());
	std::vector<RouteTimeAxisView*> rows;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->route ()->praxel_bus_number () != 0) {
			rows.push_back (rtv);
		}
	}
	ASSERT_EQ (rows.size (), 2u);
	for (RouteTimeAxisView* r : rows) {
		EXPECT_FALSE (r->marked_for_display ()) << r->name ();
		EXPECT_TRUE (r->hidden ()) << r->name ();
	}
	RouteTimeAxisView* one = rows.front ();
	EXPECT_TRUE (one->set_marked_for_display (true));
	EXPECT_FALSE (one->set_marked_for_display (true)) << "already shown";
	EXPECT_FALSE (one->route ()->presentation_info ().praxel_editor_hidden ());
	EXPECT_FALSE (one->route ()->presentation_info ().hidden ()) << "the general hidden flag is not the one";
	editor ()->queue_redisplay_track_views ();
	EXPECT_TRUE (wait_for ([one] { return !one->hidden (); }));
	EXPECT_TRUE (rows.back ()->hidden ());
	EXPECT_TRUE (one->set_marked_for_display (false));
	EXPECT_TRUE (one->route ()->presentation_info ().praxel_editor_hidden ());
	editor ()->queue_redisplay_track_views ();
	EXPECT_TRUE (wait_for ([one] { return one->hidden (); }));
}

TEST_F (EditorTest, ImportedStereoFileShowsOneWaveformPerChannel)
{
	/* linear waveforms: the drawn height follows the peak */
	UIConfiguration::instance ().set_waveform_scale (VELMOR::WaveformScale (0));
	RouteTimeAxisView* rtv = import_stereo ("Stereo", 0.5, 0.125);
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);

	/* the region: at one second, two seconds long, both channels */
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	EXPECT_EQ (session->sample_rate (), ar->position_sample ());
	EXPECT_EQ (2 * session->sample_rate (), ar->length_samples ());
	ASSERT_EQ (2u, ar->n_channels ());
	ASSERT_EQ (2u, arv->waveviews ().size ());
	VelmorWaveView::WaveView* left = arv->waveviews ()[0];
	VelmorWaveView::WaveView* right = arv->waveviews ()[1];
	EXPECT_EQ (0, left->channel ());
	EXPECT_EQ (1, right->channel ());
	EXPECT_LT (left->y (), right->y ());
	EXPECT_DOUBLE_EQ (left->height (), right->height ());

	/* draw the canvas: the left wave's band has four times the ink of the
	 * right one (its peak is four times higher) */
	ASSERT_TRUE (zoomed_onto (rtv, session->sample_rate () / 100));
	program_fixture::iterate_for (200);
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	Gtk::Allocation a = canvas->get_allocation ();
	/* the waves are drawn by a worker: a first pass asks for them */
	editor_test::render (*canvas, a.get_width (), a.get_height ());
	ASSERT_TRUE (wait_for ([left, right] { return left->image_ready () && right->image_ready (); }));
	Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::render (*canvas, a.get_width (), a.get_height ());
	const VelmorCanvas::Duple origin = left->item_to_window (VelmorCanvas::Duple (0, 0));
	const VelmorCanvas::Duple r_origin = right->item_to_window (VelmorCanvas::Duple (0, 0));
	const int x = (int) origin.x + 50;
	ASSERT_LT (x, a.get_width ());
	ASSERT_GT (origin.y, editor ()->ruler_height () - 1);
	/* the waves' background is the region's colour: the pixel at the top
	 * of each band, far from the zero line */
	const uint32_t lbg = editor_test::rgb_at (img, x, (int) origin.y + 1);
	const uint32_t rbg = editor_test::rgb_at (img, x, (int) r_origin.y + 1);
	int lmax = 0, rmax = 0;
	for (int dx = 0; dx < 20; ++dx) {
		lmax = std::max (lmax, editor_test::differing_in_column (img, x + dx, (int) origin.y + 1, (int) (origin.y + left->height ()) - 1, lbg));
		rmax = std::max (rmax, editor_test::differing_in_column (img, x + dx, (int) r_origin.y + 1, (int) (r_origin.y + right->height ()) - 1, rbg));
	}
	EXPECT_GT (lmax, 0);
	EXPECT_GT (rmax, 0);
	EXPECT_NEAR (4.0, (double) lmax / std::max (1, rmax), 1.5) << lmax << " " << rmax;

}

/* A zoom step never leaves the waveforms blank while their images for the
 * new zoom are drawn: the first draw after each step shows ink in the wave's
 * band all along the region, and again once the images came. */
TEST_F (EditorTest, WaveformsStayDrawnThroughZoomSteps)
{
	UIConfiguration::instance ().set_waveform_scale (VELMOR::WaveformScale (0));
	RouteTimeAxisView* rtv = import_stereo ("Zoomed", 0.5, 0.5);
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	ASSERT_FALSE (arv->waveviews ().empty ());
	VelmorWaveView::WaveView* wave = arv->waveviews ()[0];

	ASSERT_TRUE (zoomed_onto (rtv, session->sample_rate () / 200));
	program_fixture::iterate_for (200);
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	Gtk::Allocation a = canvas->get_allocation ();
	editor_test::render (*canvas, a.get_width (), a.get_height ());
	ASSERT_TRUE (wait_for ([wave] { return wave->image_ready (); }));

	/* the share of the wave's columns on the screen that have ink */
	auto inked = [wave, &a] (Cairo::RefPtr<Cairo::ImageSurface> const& img) {
		const VelmorCanvas::Rect box = wave->item_to_window (wave->bounding_box ());
		const int x0 = std::max (0, (int) box.x0 + 2);
		const int x1 = std::min (a.get_width (), (int) box.x1 - 2);
		if (x1 - x0 < 20 || box.y0 < 0 || box.y1 > a.get_height ()) {
			return -1.0;
		}
		int with_ink = 0;
		for (int x = x0; x < x1; ++x) {
			const uint32_t bg = editor_test::rgb_at (img, x, (int) box.y0 + 1);
			with_ink += editor_test::differing_in_column (img, x, (int) box.y0 + 1, (int) box.y1 - 1, bg) > 0;
		}
		return (double) with_ink / (x1 - x0);
	};
	auto apply_view_change = [] {
		for (;;) {
			EditingContext::VisualChange const& vc = editor ()->pending_visual_change_record ();
			if (vc.pending == 0 && vc.idle_handler_id < 0) {
				break;
			}
			g_main_context_iteration (nullptr, true);
		}
	};
	ASSERT_GT (inked (editor_test::render (*canvas, a.get_width (), a.get_height ())), 0.9);

	struct Step {
		char const* what;
		bool out;
	} const steps[] = { { "in", false }, { "in again", false }, { "out", true }, { "out again", true }, { "out past the start", true } };
	for (Step const& s : steps) {
		const double spp = wave->samples_per_pixel ();
		editor ()->temporal_zoom_step (s.out);
		apply_view_change ();
		ASSERT_NE (spp, wave->samples_per_pixel ()) << s.what;
		/* the first draw at the new zoom */
		const double first = inked (editor_test::render (*canvas, a.get_width (), a.get_height ()));
		EXPECT_GT (first, 0.9) << "zoomed " << s.what << (wave->image_ready () ? "" : ", its image not yet drawn");
		ASSERT_TRUE (wait_for ([wave] { return wave->image_ready (); })) << s.what;
		EXPECT_GT (inked (editor_test::render (*canvas, a.get_width (), a.get_height ())), 0.9) << s.what;
	}
}

/* A file imported while the editor is up shows its waveform in the editor's
 * window itself (the pixels there, not a drawing made for the test): a loud
 * tone fills its share of the band on the linear scale, and nearly the whole
 * band on the logarithmic one (-4.7 dBFS is 92 % of the way up). */
TEST_F (EditorTest, ImportedFileShowsItsWaveformOnTheScreen)
{
	UIConfiguration::instance ().set_waveform_scale (VELMOR::WaveformScale (0));
	RouteTimeAxisView* rtv = import_stereo ("OnScreen", 0.58, 0.58);
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	ASSERT_FALSE (arv->waveviews ().empty ());
	VelmorWaveView::WaveView* wave = arv->waveviews ()[0];

	ASSERT_TRUE (zoomed_onto (rtv, session->sample_rate () / 100));
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	ASSERT_TRUE (canvas->get_window ());
	const int width = canvas->get_allocation ().get_width ();
	const int height = canvas->get_allocation ().get_height ();

	/* the region's colour, where the linear band leaves it, per column */
	std::map<int, uint32_t> bg;
	/* the least share of the band's height inked over the wave's columns on the screen */
	auto least_inked = [&] (Cairo::RefPtr<Cairo::ImageSurface> const& img) {
		const VelmorCanvas::Rect box = wave->item_to_window (wave->bounding_box ());
		const int x0 = std::max (0, (int) box.x0 + 2);
		const int x1 = std::min (width, (int) box.x1 - 2);
		if (x1 - x0 < 20 || box.y0 < 0 || box.y1 > height || box.height () < 10) {
			return -1.0;
		}
		double least = 1.0;
		for (int x = x0; x < x1; ++x) {
			const uint32_t b = bg.count (x) ? bg[x] : (bg[x] = editor_test::rgb_at (img, x, (int) box.y0 + 1));
			least = std::min (least, editor_test::differing_in_column (img, x, (int) box.y0, (int) box.y1, b) / box.height ());
		}
		return least;
	};

	double linear = -1;
	EXPECT_TRUE (wait_for ([&] { return (linear = least_inked (editor_test::on_screen (*canvas))) > 0.45; }, 10000))
	        << "on the screen: " << linear << (wave->image_ready () ? "" : ", its image not drawn");
	EXPECT_LT (linear, 0.7);

	UIConfiguration::instance ().set_waveform_scale (VELMOR::WaveformScale (1));
	double logscaled = -1;
	EXPECT_TRUE (wait_for ([&] { return (logscaled = least_inked (editor_test::on_screen (*canvas))) > 0.85; }, 10000))
	        << "logarithmic, on the screen: " << logscaled;
	UIConfiguration::instance ().set_waveform_scale (VELMOR::WaveformScale (0));
}

TEST_F (EditorTest, HeightsPresetsAndLayerDisplayAreKept)
{
	RouteTimeAxisView* rtv = stereo_row ();
	ASSERT_TRUE (rtv);
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	const uint32_t normal = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
	const uint32_t largest = TimeAxisView::preset_height (TimeAxisView::HeightLargest);
	EXPECT_LT (small, normal);
	EXPECT_LT (normal, TimeAxisView::preset_height (TimeAxisView::HeightLarge));
	EXPECT_LT (TimeAxisView::preset_height (TimeAxisView::HeightLarger), largest);

	rtv->set_height_enum (TimeAxisView::HeightLargest);
	EXPECT_EQ (largest, rtv->current_height ());
	EXPECT_EQ (std::to_string (largest), rtv->gui_property ("height"));
	/* a row is never lower than the small preset */
	rtv->set_height (3);
	EXPECT_EQ (small, rtv->current_height ());
	rtv->step_height (false);
	EXPECT_EQ (normal, rtv->current_height ());
	rtv->step_height (false);
	EXPECT_EQ (normal + 25, rtv->current_height ());

	/* the stream view follows the row and lays layers out in bands */
	ASSERT_TRUE (settle ());
	StreamView* sv = rtv->view ();
	ASSERT_TRUE (sv);
	EXPECT_EQ (rtv->current_height (), sv->height ());
	rtv->set_layer_display (StreamView::Stacked);
	EXPECT_EQ ("Stacked", rtv->gui_property ("layer-display"));
	EXPECT_DOUBLE_EQ (sv->height () / sv->layers (), sv->child_height ());
	sv->set_layer_display (StreamView::Expanded);
	EXPECT_DOUBLE_EQ (sv->height () / (2 * sv->layers () + 1), sv->child_height ());
	rtv->set_layer_display (StreamView::Overlaid);
	EXPECT_EQ ("Overlaid", rtv->gui_property ("layer-display"));
	EXPECT_DOUBLE_EQ (sv->height (), sv->child_height ());
}

/* A header's edge dragged on a selected row changes every selected row
 * by the same amount, in one idle step for a burst of motions, and stops
 * where the first of them reaches the smallest height; an unselected row
 * changes alone. */
TEST_F (EditorTest, DraggedHeightsTakeTheSelectedRowsAlong)
{
	Editor* ed = editor ();
	VELMOR::AudioTrackList made = session->new_audio_track (1, 2, nullptr, 3, "Tall", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (3u, made.size ());
	std::vector<RouteTimeAxisView*> rows;
	ASSERT_TRUE (wait_for ([&rows, &made] {
		rows.clear ();
		for (auto const& t : made) {
			if (RouteTimeAxisView* r = row_of (t->name ())) {
				rows.push_back (r);
			}
		}
		return rows.size () == 3;
	}));
	ASSERT_TRUE (settle ());
	const int32_t small = (int32_t) TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	auto heights = [&rows] () {
		std::vector<int32_t> h;
		for (RouteTimeAxisView* r : rows) {
			h.push_back ((int32_t) r->current_height ());
		}
		return h;
	};
	struct Case {
		const char* what;
		bool selected; /* the first two rows selected */
		std::vector<int32_t> steps;
		std::vector<int32_t> before;
		std::vector<int32_t> after;
	};
	const Case cases[] = {
		{ "taller, selected", true, { 7, 8, 5 }, { 100, 60, 80 }, { 120, 80, 80 } },
		{ "shorter, selected", true, { -10, -15 }, { 100, 60, 80 }, { 75, 35, 80 } },
		{ "shorter, selected: both stop where the lower reaches the least height", true, { -20, -10 }, { 100, small + 20, 80 }, { 80, small, 80 } },
		{ "far shorter than the rows are, selected: both at the least height", true, { -1000 }, { 100, small + 20, 80 }, { small, small, 80 } },
		{ "unselected: alone", false, { 15, 15 }, { 100, 60, 80 }, { 130, 60, 80 } },
		{ "unselected, far shorter", false, { -1000 }, { 100, 60, 80 }, { small, 60, 80 } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		ed->get_selection ().clear_tracks ();
		for (size_t i = 0; i < rows.size (); ++i) {
			rows[i]->set_height ((uint32_t) k.before[i]);
		}
		ASSERT_TRUE (settle ());
		ASSERT_EQ (k.before, heights ());
		TrackViewList sel;
		sel.push_back (rows[0]);
		sel.push_back (rows[1]);
		ed->get_selection ().set (k.selected ? sel : TrackViewList ());
		/* the motions of one drag arrive before the editor idles */
		for (int32_t d : k.steps) {
			ed->add_to_idle_resize (rows[0], d);
		}
		EXPECT_EQ (k.before, heights ()) << "nothing before the idle step";
		ASSERT_TRUE (settle ());
		EXPECT_EQ (k.after, heights ());
		EXPECT_DOUBLE_EQ (rows[0]->y_position () + rows[0]->effective_height (), rows[1]->y_position ()) << "laid out again";
	}
	ed->get_selection ().clear_tracks ();
	std::shared_ptr<VELMOR::RouteList> gone (new VELMOR::RouteList (made.begin (), made.end ()));
	session->remove_routes (gone);
	ASSERT_TRUE (settle ());
}

/* While the rows' layout is held, asking for it (queued or at once) lays
 * nothing out; the end of the hold lays the rows out once, and a hold in
 * which nobody asked leaves them as they are. */
TEST_F (EditorTest, ALayoutAskedForWhileHeldWaitsForTheRelease)
{
	Editor* ed = editor ();
	VELMOR::AudioTrackList made = session->new_audio_track (1, 2, nullptr, 2, "Held", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (2u, made.size ());
	RouteTimeAxisView* first = nullptr;
	RouteTimeAxisView* second = nullptr;
	ASSERT_TRUE (wait_for ([&] { return (first = row_of (made.front ()->name ())) && (second = row_of (made.back ()->name ())); }));
	ASSERT_TRUE (settle ());
	const double below = second->y_position ();
	ASSERT_DOUBLE_EQ (first->y_position () + first->effective_height (), below);

	ed->enter_track_list_suspension ();
	ed->enter_track_list_suspension ();
	first->set_height (first->current_height () + 40);
	ed->queue_redisplay_track_views ();
	ed->redisplay_tracks_now ();
	program_fixture::iterate_for (100);
	EXPECT_DOUBLE_EQ (below, second->y_position ()) << "held";
	ed->leave_track_list_suspension ();
	program_fixture::iterate_for (100);
	EXPECT_DOUBLE_EQ (below, second->y_position ()) << "still held by the outer suspension";
	ed->leave_track_list_suspension ();
	EXPECT_TRUE (ed->pending_idle_work ()) << "one layout queued";
	ASSERT_TRUE (settle ());
	EXPECT_DOUBLE_EQ (below + 40, second->y_position ());

	std::shared_ptr<VELMOR::RouteList> gone (new VELMOR::RouteList (made.begin (), made.end ()));
	session->remove_routes (gone);
	ASSERT_TRUE (settle ());
}

TEST_F (EditorTest, SavedStateRoundTrips)
{
	RouteTimeAxisView* rtv = stereo_row ();
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);

	/* a marker to select */
	VELMOR::Locations* locs = session->locations ();
	locs->add (new VELMOR::Location (*session, timepos_t ((samplepos_t) 24000), timepos_t ((samplepos_t) 24000), "verse", VELMOR::Location::IsMark), true);
	ASSERT_TRUE (wait_for ([] { return !editor ()->location_markers ().empty (); }));
	VelmorMarker* marker = editor ()->location_markers ().front ();

	/* a point of the track's gain automation, in its shown automation row */
	std::shared_ptr<VELMOR::AutomationList> gain_list = rtv->route ()->gain_control ()->alist ();
	gain_list->clear ();
	const samplepos_t sr = session->sample_rate ();
	gain_list->add (timepos_t (sr), 1.0, false, false);
	gain_list->add (timepos_t (2 * sr), 0.5, false, false);
	gain_list->add (timepos_t (3 * sr), 0.25, false, false);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	EXPECT_FALSE (atv->marked_for_display ());
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (atv->hidden ());
	EXPECT_EQ (rtv->y_position () + rtv->current_height (), atv->y_position ());
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 3; }));
	ControlPoint* point = atv->line ()->nth (1);
	ASSERT_TRUE (point);
	EXPECT_FALSE (atv->line ()->nth (3));
	/* half the gain sits lower on the row than unity */
	EXPECT_GT (point->get_y (), atv->line ()->nth (0)->get_y ());

	Editor* ed = editor ();
	ed->set_grid_type (GridTypeBeatDiv4);
	ed->set_snap_mode (SnapOff);
	ed->set_zoom_focus (ZoomFocusCenter);
	ed->set_edit_point_preference (EditAtPlayhead);
	ed->set_visible_track_count (2);
	EXPECT_EQ (2, ed->get_visible_track_count ());
	ed->get_selection ().set (arv);
	ed->get_selection ().add (marker);
	ed->get_selection ().add (point);
	EXPECT_TRUE (ed->get_selection ().selected (arv));
	EXPECT_TRUE (ed->get_selection ().selected (marker));
	EXPECT_TRUE (ed->get_selection ().selected (point));
	ASSERT_TRUE (settle ());

	XMLNode& first = ed->get_state ();

	/* everything changed, then the state read back */
	ed->set_grid_type (GridTypeBar);
	ed->set_snap_mode (SnapMagnetic);
	ed->set_zoom_focus (ZoomFocusLeft);
	ed->set_edit_point_preference (EditAtMouse);
	ed->set_visible_track_count (4);
	ed->get_selection ().clear ();
	ed->set_state (first, 0);
	ASSERT_TRUE (settle ());

	EXPECT_EQ (GridTypeBeatDiv4, ed->grid_type ());
	EXPECT_EQ (SnapOff, ed->snap_mode ());
	EXPECT_EQ (ZoomFocusCenter, ed->zoom_focus ());
	EXPECT_EQ (EditAtPlayhead, ed->edit_point ());
	EXPECT_EQ (2, ed->get_visible_track_count ());
	EXPECT_TRUE (ed->get_selection ().selected (arv));
	EXPECT_TRUE (ed->get_selection ().selected (marker));
	EXPECT_TRUE (ed->get_selection ().selected (point));
	EXPECT_TRUE (point->selected ());
	EXPECT_EQ (1u, ed->get_selection ().points.size ());

	XMLNode& second = ed->get_state ();
	EXPECT_EQ (first, second);
	delete &first;
	delete &second;

	/* the state goes with the session's instant state and comes back
	 * through the page */
	app->save_state ("", false);
	XMLNode* saved = app->editor_settings ();
	ASSERT_TRUE (saved);
	std::string s;
	EXPECT_TRUE (saved->get_property ("grid-type", s));
	EXPECT_EQ ("GridTypeBeatDiv4", s);
	EXPECT_TRUE (saved->get_property ("visible-track-count", s));
	EXPECT_EQ ("2", s);
	ASSERT_TRUE (saved->child ("Selection"));
	XMLNode const* cp = saved->child ("Selection")->child ("ControlPoint");
	ASSERT_TRUE (cp);
	EXPECT_TRUE (cp->get_property ("view-index", s));
	EXPECT_EQ ("1", s);
	EXPECT_TRUE (cp->get_property ("route-id", s));
	EXPECT_EQ (rtv->route ()->id ().to_s (), s);
	EXPECT_TRUE (saved->child ("Window"));
	/* the clip editors' settings file is written with the session */
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (session->path (), "rus.xml"), Glib::FILE_TEST_IS_REGULAR));

	/* an edit of the list keeps the selected point; a point that goes leaves the selection at once */
	gain_list->add (timepos_t (4 * sr), 0.75, false, false);
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 4; }));
	EXPECT_EQ (point, atv->line ()->nth (1));
	EXPECT_TRUE (ed->get_selection ().selected (point));
	gain_list->clear ();
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 0; }));
	EXPECT_TRUE (ed->get_selection ().points.empty ());
	rtv->show_gain_automation (false);
	ed->get_selection ().clear ();
}

/* A selected automation lane is saved with the selection by its track,
 * parameter and control, and selected again from there: from the saved
 * selection, by its parameter where the control is not named, and by a
 * redo of the selection history; a track that is not there selects
 * nothing. */
TEST_F (EditorTest, SelectedAutomationLanesComeBackWithTheSelection)
{
	RouteTimeAxisView* rtv = stereo_row ();
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	Editor* ed = editor ();
	Selection& sel = ed->get_selection ();
	sel.clear ();
	sel.set (atv.get ());
	ASSERT_TRUE (sel.selected (atv.get ()));

	std::unique_ptr<XMLNode> state (&sel.get_state ());
	XMLNode const* av = state->child ("AutomationView");
	ASSERT_TRUE (av);
	std::string id, ctrl;
	EXPECT_TRUE (av->get_property ("id", id));
	EXPECT_EQ (rtv->route ()->id ().to_s (), id);
	EXPECT_TRUE (av->get_property ("ctrl_id", ctrl));
	EXPECT_EQ (rtv->route ()->gain_control ()->id ().to_s (), ctrl);

	struct Case {
		char const* what;
		std::function<void (XMLNode&)> change;
		bool selected;
	};
	const Case cases[] = {
		{ "as saved", [] (XMLNode&) {}, true },
		{ "by its parameter", [] (XMLNode& n) { n.remove_property ("ctrl_id"); }, true },
		{ "of a track not there", [] (XMLNode& n) { n.set_property ("id", ZELT::ID ().to_s ()); }, false },
		{ "without a track", [] (XMLNode& n) { n.remove_property ("id"); }, false },
	};
	for (Case const& c : cases) {
		XMLNode copy (*state);
		c.change (*copy.child ("AutomationView"));
		sel.clear ();
		ASSERT_FALSE (sel.selected (atv.get ()));
		EXPECT_EQ (0, sel.set_state (copy, 0)) << c.what;
		EXPECT_EQ (c.selected, sel.selected (atv.get ())) << c.what;
		EXPECT_EQ (c.selected ? 1u : 0u, sel.tracks.size ()) << c.what;
	}

	/* the selection history: selected, cleared by hand, redone */
	sel.clear ();
	ed->begin_selection_op_history ();
	ed->begin_reversible_selection_op ("lane");
	sel.set (atv.get ());
	ed->commit_reversible_selection_op ();
	ed->undo_selection_op ();
	sel.clear ();
	ed->redo_selection_op ();
	EXPECT_TRUE (sel.selected (atv.get ())) << "a redo of the selection";
	sel.clear ();
	rtv->show_gain_automation (false);
}

namespace {

/* the add-track dialog, when it is up */
AddRouteDialog*
shown_add_route_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (w);
		if (d && d->get_visible ()) {
			return d;
		}
	}
	return nullptr;
}

} // namespace

/* The empty area under the row headers: a click clears the track
 * selection, a double click or a context click asks for new tracks (and
 * clears nothing), letting go of a dragged header there ends the drag
 * without asking, and the wheel there scrolls the rows. */
TEST_F (EditorTest, TheEmptyHeaderAreaClearsTheSelectionOrAddsTracks)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = stereo_row ();
	ASSERT_TRUE (rtv);
	ed->vertical_adjustment.set_value (0);
	ASSERT_TRUE (settle ());
	Gtk::Layout& base = ed->controls_base ();
	ASSERT_TRUE (base.get_bin_window ());
	EXPECT_EQ ("EditControlsBase", base.get_name ());
	double bottom = 0;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (!tv->hidden ()) {
			bottom = std::max (bottom, tv->y_position () + tv->effective_height ());
		}
	}
	const double y = bottom + 10;
	ASSERT_LT (y, base.get_allocation ().get_height ()) << "room below the rows";
	auto send = [&base, y] (GdkEventType type, guint button) {
		GdkEvent ev = {};
		ev.button.type = type;
		ev.button.window = base.get_bin_window ()->gobj ();
		ev.button.send_event = TRUE;
		ev.button.time = GDK_CURRENT_TIME;
		ev.button.x = 20;
		ev.button.y = y;
		ev.button.button = button;
		ev.button.state = type == GDK_BUTTON_RELEASE ? (button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK) : 0;
		gtk_main_do_event (&ev);
	};

	struct Case {
		const char* what;
		std::vector<std::pair<GdkEventType, guint>> events;
		bool cleared;
		bool asks;
	};
	const Case cases[] = {
		{ "a click", { { GDK_BUTTON_PRESS, 1 }, { GDK_BUTTON_RELEASE, 1 } }, true, false },
		{ "a double click", { { GDK_2BUTTON_PRESS, 1 } }, false, true },
		{ "a context click", { { GDK_BUTTON_RELEASE, 3 } }, false, true },
		{ "a middle click", { { GDK_BUTTON_PRESS, 2 }, { GDK_BUTTON_RELEASE, 2 } }, false, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		ed->get_selection ().set (rtv);
		for (auto const& e : k.events) {
			send (e.first, e.second);
		}
		program_fixture::iterate_for (50);
		EXPECT_EQ (k.cleared, ed->get_selection ().tracks.empty ());
		if (k.asks) {
			EXPECT_TRUE (wait_for ([] { return shown_add_route_dialog () != nullptr; }));
		} else {
			EXPECT_FALSE (shown_add_route_dialog ());
		}
		if (AddRouteDialog* d = shown_add_route_dialog ()) {
			d->hide ();
		}
	}

	/* a header dragged and let go of below the rows */
	ed->get_selection ().set (rtv);
	ed->start_track_drag (*rtv, 5, rtv->controls_event_box (), false);
	ASSERT_TRUE (ed->track_dragging ());
	send (GDK_BUTTON_RELEASE, 3);
	EXPECT_FALSE (ed->track_dragging ());
	program_fixture::iterate_for (50);
	EXPECT_FALSE (shown_add_route_dialog ()) << "the drag's end asks nothing";
	EXPECT_FALSE (ed->get_selection ().tracks.empty ());

	/* the wheel over the headers scrolls as over the canvas: a sideways
	 * wheel moves the timeline */
	ed->reset_x_origin (0);
	ASSERT_TRUE (wait_for ([ed] { return ed->leftmost_sample () == 0; }));
	GdkEvent wheel = {};
	wheel.scroll.type = GDK_SCROLL;
	wheel.scroll.window = base.get_bin_window ()->gobj ();
	wheel.scroll.send_event = TRUE;
	wheel.scroll.time = GDK_CURRENT_TIME;
	wheel.scroll.x = 20;
	wheel.scroll.y = y;
	wheel.scroll.direction = GDK_SCROLL_RIGHT;
	gtk_main_do_event (&wheel);
	EXPECT_TRUE (wait_for ([ed] { return ed->leftmost_sample () > 0; }));
	ed->reset_x_origin (0);
	ed->get_selection ().clear ();
	ASSERT_TRUE (settle ());
}

/* Smart mode, the editor's mixer strip and the full-screen editor are
 * kept with the state and come back from it; a state written before the
 * strip was kept shows the strip, and one without smart mode turns it
 * off. */
TEST_F (EditorTest, SmartModeMixerStripAndFullScreenComeBackWithTheState)
{
	Editor* ed = editor ();
	Glib::RefPtr<Gtk::ToggleAction> smart = ActionManager::get_toggle_action ("Editor", "set-mouse-mode-object-range");
	Glib::RefPtr<Gtk::ToggleAction> mixer = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	Glib::RefPtr<Gtk::ToggleAction> maximal = ActionManager::get_toggle_action ("Common", "ToggleMaximalEditor");
	ASSERT_TRUE (smart && mixer && maximal);
	ed->set_mouse_mode (MouseObject, true);
	auto property = [] (XMLNode const& n, char const* name) {
		std::string v;
		return n.get_property (name, v) ? v : std::string ("(none)");
	};

	struct Case {
		bool smart, mixer;
	};
	for (Case const k : { Case { true, true }, Case { false, false }, Case { true, false }, Case { false, true } }) {
		SCOPED_TRACE (std::string ("smart ") + (k.smart ? "on" : "off") + ", strip " + (k.mixer ? "shown" : "hidden"));
		smart->set_active (k.smart);
		mixer->set_active (k.mixer);
		XMLNode& saved = ed->get_state ();
		EXPECT_EQ (k.smart ? "1" : "0", property (saved, "join-object-range"));
		EXPECT_EQ (k.mixer ? "1" : "0", property (saved, "show-editor-mixer"));
		EXPECT_EQ ("0", property (saved, "maximised"));
		smart->set_active (!k.smart);
		mixer->set_active (!k.mixer);
		ed->set_state (saved, 0);
		delete &saved;
		EXPECT_EQ (k.smart, smart->get_active ());
		EXPECT_EQ (k.smart, ed->get_smart_mode ());
		EXPECT_EQ (k.mixer, mixer->get_active ());
		EXPECT_EQ (k.mixer, app->tabbable_by_name ("editor")->att_left_visible ());
	}

	/* a state from before these were kept */
	smart->set_active (true);
	mixer->set_active (true);
	{
		XMLNode& saved = ed->get_state ();
		saved.remove_property ("join-object-range");
		saved.remove_property ("show-editor-mixer");
		ed->set_state (saved, 0);
		delete &saved;
	}
	EXPECT_FALSE (smart->get_active ());
	EXPECT_TRUE (mixer->get_active ());
	/* hidden before: the older state shows it all the same */
	mixer->set_active (false);
	{
		XMLNode& saved = ed->get_state ();
		saved.remove_property ("show-editor-mixer");
		ed->set_state (saved, 0);
		delete &saved;
	}
	EXPECT_TRUE (mixer->get_active ());
	EXPECT_TRUE (app->tabbable_by_name ("editor")->att_left_visible ());
	mixer->set_active (false);

	/* the full-screen editor: put back as saved, only when it differs */
	for (bool yn : { true, true, false }) {
		SCOPED_TRACE (yn ? "full screen" : "not");
		XMLNode& saved = ed->get_state ();
		saved.set_property ("maximised", ZELT::bool_to_string (yn));
		ed->set_state (saved, 0);
		delete &saved;
		EXPECT_EQ (yn, maximal->get_active ());
		XMLNode& again = ed->get_state ();
		EXPECT_EQ (yn ? "1" : "0", property (again, "maximised"));
		delete &again;
	}
	ASSERT_TRUE (settle ());
}

/* Snapping to the timecode, minutes:seconds and CD-frame grids: the
 * step by the ruler's scale (or the grid's own unit when asked for),
 * timecode seconds and minutes counted from the timecode offset, and each
 * rounding mode: on a step the "maybe" modes stay, the "always" modes move
 * a whole step, the nearest step takes a remainder of half a step down. */
TEST_F (EditorTest, TheTimeGridsSnapByTheRulersScale)
{
	Editor* ed = editor ();
	ASSERT_EQ (48000, session->nominal_sample_rate ());
	ASSERT_EQ (48000, session->sample_rate ());
	VELMOR::SessionConfiguration& cfg = session->config;
	const Timecode::TimecodeFormat format = cfg.get_timecode_format ();
	const samplecnt_t offset = cfg.get_timecode_offset ();
	const bool negative = cfg.get_timecode_offset_negative ();
	cfg.set_timecode_format (Timecode::timecode_25);
	cfg.set_timecode_offset (1000);
	cfg.set_timecode_offset_negative (false);
	/* zoomed in to a sample a pixel, so that the rulers' margins leave the
	 * finest scales in reach */
	const samplecnt_t zoom = ed->samples_per_pixel ();
	ed->set_samples_per_pixel (1);
	const samplecnt_t margin = 128 * ed->samples_per_pixel ();

	enum Grid { Tc, MinSec, Cd };
	struct Case {
		Grid grid;
		int scale; /* of the grid's ruler */
		SnapPref pref;
		samplepos_t pos;
		RoundMode mode;
		samplepos_t snapped;
	};
	const SnapPref unscaled = SnapToGrid_Unscaled, scaled = SnapToGrid_Scaled;
	const Case cases[] = {
		/* whole seconds, the grid's own unit */
		{ MinSec, 0, unscaled, 72000, RoundNearest, 48000 },
		{ MinSec, 0, unscaled, 72001, RoundNearest, 96000 },
		{ MinSec, 0, unscaled, 48000, RoundNearest, 48000 },
		{ MinSec, 0, unscaled, 48000, RoundUpAlways, 96000 },
		{ MinSec, 0, unscaled, 48000, RoundUpMaybe, 48000 },
		{ MinSec, 0, unscaled, 48000, RoundDownAlways, 0 },
		{ MinSec, 0, unscaled, 48000, RoundDownMaybe, 48000 },
		{ MinSec, 0, unscaled, 50000, RoundDownMaybe, 48000 },
		{ MinSec, 0, unscaled, 50000, RoundUpMaybe, 96000 },
		/* the ruler's scale: milliseconds, tenths, minutes, hours */
		{ MinSec, 0, scaled, 100, RoundNearest, 96 },
		{ MinSec, 2, scaled, 7300, RoundNearest, 9600 },
		{ MinSec, 4, scaled, 1500000, RoundNearest, 2880000 },
		{ MinSec, 5, scaled, 1500000, RoundUpMaybe, 172800000 },
		/* CD frames of 640 samples, or seconds once the ruler shows them */
		{ Cd, 0, scaled, 960, RoundNearest, 640 },
		{ Cd, 0, scaled, 961, RoundNearest, 1280 },
		{ Cd, 0, scaled, 640, RoundUpAlways, 1280 },
		{ Cd, 3, scaled, 30000, RoundNearest, 48000 },
		{ Cd, 3, unscaled, 30000, RoundNearest, 30080 },
		/* timecode frames of 1920 samples: no offset */
		{ Tc, 0, unscaled, 3000, RoundNearest, 3840 },
		{ Tc, 1, scaled, 2880, RoundNearest, 1920 },
		{ Tc, 2, unscaled, 2881, RoundNearest, 3840 },
		/* seconds and minutes of timecode: from the offset */
		{ Tc, 2, scaled, 50000, RoundNearest, 49000 },
		{ Tc, 2, scaled, 49000, RoundUpAlways, 97000 },
		{ Tc, 2, scaled, 73000, RoundNearest, 49000 },
		{ Tc, 2, scaled, 73001, RoundNearest, 97000 },
		{ Tc, 3, scaled, 1500000, RoundNearest, 2881000 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (std::string (k.grid == Tc ? "timecode" : k.grid == MinSec ? "minutes:seconds" : "CD frames") + " scale " + std::to_string (k.scale)
		              + (k.pref == unscaled ? " unscaled" : "") + " at " + std::to_string (k.pos) + " mode " + std::to_string ((int) k.mode));
		/* the ruler's scale as a view of that width gives it */
		if (k.grid == Tc) {
			const samplecnt_t width[] = { 100, 48000, 48000 * 60, 48000 * 500 };
			ed->set_timecode_ruler_scale (0, std::max<samplecnt_t> (1, width[k.scale] - margin));
			ASSERT_EQ (k.scale, ed->timecode_ruler_scale ());
		} else {
			const samplecnt_t width[] = { 48 * 50, 48 * 400, 48 * 1500, 48000 * 20, 48000 * 1000, 48000LL * 40000 };
			ed->set_minsec_ruler_scale (0, width[k.scale]);
			ASSERT_EQ (k.scale, ed->minsec_ruler_scale_value ());
		}
		const timepos_t pos ((samplepos_t) k.pos);
		const timepos_t got = k.grid == Tc ? ed->snap_to_timecode (pos, k.mode, k.pref)
		                      : k.grid == MinSec ? ed->snap_to_minsec (pos, k.mode, k.pref) : ed->snap_to_cd_frames (pos, k.mode, k.pref);
		EXPECT_EQ (k.snapped, got.samples ());
		/* and through the grid of that kind (its redisplay sets the scale
		 * of the view: set again) */
		ed->set_grid_type (k.grid == Tc ? GridTypeTimecode : k.grid == MinSec ? GridTypeMinSec : GridTypeCDFrame);
		if (k.grid == Tc) {
			const samplecnt_t width[] = { 100, 48000, 48000 * 60, 48000 * 500 };
			ed->set_timecode_ruler_scale (0, std::max<samplecnt_t> (1, width[k.scale] - margin));
		} else {
			const samplecnt_t width[] = { 48 * 50, 48 * 400, 48 * 1500, 48000 * 20, 48000 * 1000, 48000LL * 40000 };
			ed->set_minsec_ruler_scale (0, width[k.scale]);
		}
		EXPECT_EQ (k.snapped, ed->snap_to_grid (pos, k.mode, k.pref).samples ());
	}
	ed->set_grid_type (GridTypeNone);
	EXPECT_EQ (12345, ed->snap_to_grid (timepos_t ((samplepos_t) 12345), RoundNearest, SnapToGrid_Unscaled).samples ()) << "no grid";
	cfg.set_timecode_format (format);
	cfg.set_timecode_offset (offset);
	cfg.set_timecode_offset_negative (negative);
	ed->set_samples_per_pixel (zoom);
	ASSERT_TRUE (settle ());
}

/* Snapping to marks: the nearer of the marks either side (a tie goes to
 * the later one), the later or the earlier by the rounding mode, and a
 * position on a mark stays on it unless the mode must move. */
TEST_F (EditorTest, PositionsSnapToTheMarksEitherSide)
{
	Editor* ed = editor ();
	VELMOR::Locations* locs = session->locations ();
	/* far after everything else the session has */
	const samplepos_t base = 48000 * 3600;
	VELMOR::Location* a = new VELMOR::Location (*session, timepos_t (base + 10000), timepos_t (base + 10000), "snap-a", VELMOR::Location::IsMark);
	VELMOR::Location* b = new VELMOR::Location (*session, timepos_t (base + 20000), timepos_t (base + 20000), "snap-b", VELMOR::Location::IsMark);
	locs->add (a, false);
	locs->add (b, false);
	struct Case {
		samplepos_t pos;
		RoundMode mode;
		samplepos_t snapped;
	};
	const Case cases[] = {
		{ 15000, RoundNearest, 20000 }, { 14999, RoundNearest, 10000 }, { 15001, RoundNearest, 20000 },
		{ 12000, RoundUpMaybe, 20000 }, { 12000, RoundUpAlways, 20000 }, { 18000, RoundDownMaybe, 10000 }, { 18000, RoundDownAlways, 10000 },
		{ 10000, RoundNearest, 10000 }, { 10000, RoundUpMaybe, 10000 }, { 10000, RoundUpAlways, 20000 }, { 20000, RoundDownAlways, 10000 },
		{ 25000, RoundNearest, 20000 }, { 25000, RoundUpAlways, 20000 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (std::to_string (k.pos) + " mode " + std::to_string ((int) k.mode));
		EXPECT_EQ (base + k.snapped, ed->snap_to_marker (timepos_t (base + k.pos), k.mode).samples ());
	}
	locs->remove (a);
	locs->remove (b);
}

TEST_F (EditorTest, DamagedStateGivesDefaults)
{
	Editor* ed = editor ();
	XMLNode bad ("Editor");
	bad.set_property ("zoom", std::string ("lots"));
	bad.set_property ("grid-type", std::string ("GridTypeWobbly"));
	bad.set_property ("zoom-focus", std::string ("Sideways"));
	bad.set_property ("edit-point", std::string ("EditAtNowhere"));
	bad.set_property ("visible-track-count", std::string ("many"));
	bad.set_property ("playhead", std::string ("-100"));
	bad.set_property ("left-frame", std::string ("-5"));
	XMLNode* sel = bad.add_child ("Selection");
	sel->add_child ("Regions")->add_child ("Region")->set_property ("id", std::string ("not an id"));
	sel->add_child ("Marker");
	sel->add_child ("TimelineRange")->set_property ("start", std::string ("?"));
	const samplecnt_t zoom = ed->samples_per_pixel ();
	EXPECT_EQ (0, ed->set_state (bad, 0));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (ZoomFocusLeft, ed->zoom_focus ());
	EXPECT_EQ (0, ed->playhead_cursor ()->current_sample ());
	EXPECT_EQ (0, ed->leftmost_sample ());
	EXPECT_GT (ed->samples_per_pixel (), 0);
	(void) zoom;
	/* the editor still works */
	ed->temporal_zoom_step (true);
	EXPECT_TRUE (settle ());
	ed->get_selection ().clear ();
}

TEST_F (EditorTest, ZoomAndScrollFromActionsAndWheel)
{
	Editor* ed = editor ();
	ed->set_zoom_focus (ZoomFocusLeft);
	ed->reset_x_origin (0);
	ed->temporal_zoom (1000);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1000, ed->samples_per_pixel ());
	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "temporal-zoom-in"));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (500, ed->samples_per_pixel ());
	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "temporal-zoom-out"));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1000, ed->samples_per_pixel ());

	/* the action scrolls by 0.8 of a page, the scroll wheel by an eighth */
	const samplecnt_t page = ed->current_page_samples ();
	const samplecnt_t action_step = (samplecnt_t) std::floor ((float) std::rint (ed->visible_canvas_width () * 1000) * 0.8f);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-forward"));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (action_step, ed->leftmost_sample ());
	GdkEventScroll sc = {};
	sc.type = GDK_SCROLL;
	sc.direction = GDK_SCROLL_LEFT;
	/* over the tracks: the wheel over the time rulers does more */
	sc.y = ed->ruler_height () + 10;
	EXPECT_TRUE (ed->canvas_scroll_event (&sc, true));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (action_step - page / 8, ed->leftmost_sample ());
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-backward"));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0, ed->leftmost_sample ());

	/* the rows and rulers follow the zoom */
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (StreamView* sv = tv->view ()) {
			EXPECT_EQ (1000, sv->get_samples_per_pixel ()) << tv->name ();
		}
	}
	EXPECT_DOUBLE_EQ (0, ed->minsec_ruler ()->lower ());
	EXPECT_DOUBLE_EQ ((double) page, ed->minsec_ruler ()->upper ());

	/* the bars-and-beats ruler labels only marks with room for their text:
	 * zoomed out, the beats give way to the bars */
	for (samplecnt_t spp : { (samplecnt_t) 64, (samplecnt_t) 2048, (samplecnt_t) 16384 }) {
		ed->temporal_zoom (spp);
		ASSERT_TRUE (settle ());
		const samplepos_t upper = 1000 * spp;
		ed->compute_bbt_ruler_scale (0, upper);
		std::vector<VelmorCanvas::Ruler::Mark> marks;
		ed->metric_get_bbt (marks, 0, upper, 0);
		ASSERT_FALSE (marks.empty ()) << spp;
		double last = -1e9;
		int labels = 0;
		for (auto const& m : marks) {
			if (!m.label.empty ()) {
				EXPECT_GE ((m.position - last) / (double) spp, 40.0) << spp << " " << m.label;
				last = (double) m.position;
				++labels;
			}
		}
		EXPECT_GT (labels, 1) << spp;
	}
	ed->temporal_zoom (1000);
	ASSERT_TRUE (settle ());

	/* with a session the editor's actions are usable, but the foreign session
	 * import, which has no reader, stays off */
	EXPECT_TRUE (ActionManager::get_action ("Editor", "zoom-to-session")->get_sensitive ());
	Glib::RefPtr<Gtk::Action> pt = ActionManager::get_action ("Editor", "addExistingPTFiles", false);
	ASSERT_TRUE (pt);
	EXPECT_FALSE (pt->get_sensitive ());
}

TEST_F (EditorTest, DroppedUrisAreLocalRegularFilesOnly)
{
	const std::string file = Glib::build_filename (tmpdir, "drop me.wav");
	ASSERT_TRUE (editor_test::write_stereo_wav (file, 48000, 0.1, 0.1, 0.1));
	char* uri = g_filename_to_uri (file.c_str (), nullptr, nullptr);
	ASSERT_TRUE (uri);
	const std::string good (uri);
	g_free (uri);
	const std::vector<std::string> uris = {
		good,
		"file://localhost" + good.substr (7),
		"file://otherhost" + good.substr (7),
		"http://example.invalid/x.wav",
		"file://" + tmpdir,
		"file://" + tmpdir + "/missing.wav",
		"ftp:///etc/passwd",
		good + "\r",
	};
	const std::vector<std::string> paths = Editor::local_paths_from_uris (uris);
	ASSERT_EQ (3u, paths.size ());
	for (std::string const& p : paths) {
		EXPECT_EQ (file, p);
	}
}

namespace {

/* Reads the next analysis report shown and closes it. */
struct ReportReader {
	std::vector<std::vector<std::string>> rows;
	bool seen = false;
	void arm ()
	{
		Glib::signal_timeout ().connect ([this] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				ExportReport* r = dynamic_cast<ExportReport*> (w);
				if (r && r->get_visible ()) {
					rows = r->rows ();
					seen = true;
					r->response (Gtk::RESPONSE_CLOSE);
					return false;
				}
			}
			return true;
		}, 50);
	}
};

} // namespace

TEST_F (EditorTest, LoudnessOfTheSelectedRegion)
{
	RouteTimeAxisView* rtv = stereo_row ();
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	editor ()->get_selection ().set (arv);

	ReportReader reader;
	reader.arm ();
	editor ()->loudness_analyze_region_selection ();
	ASSERT_TRUE (reader.seen);
	ASSERT_EQ (1u, reader.rows.size ());
	std::vector<std::string> const& row = reader.rows.front ();
	ASSERT_EQ (7u, row.size ());
	/* the louder channel's peak: 0.5 is -6.0 dBFS */
	EXPECT_EQ ("-6.0 dBFS", row[5]);
	EXPECT_NE ("-", row[1]);
	EXPECT_NE (std::string::npos, row[1].find ("LUFS"));
	editor ()->get_selection ().clear ();
}

TEST_F (EditorTest, PolaritySuggestionsForTheSelectedRange)
{
	/* a track whose right channel is the left one inverted */
	RouteTimeAxisView* rtv = import_stereo ("AntiPhase", 0.5, -0.5);
	ASSERT_TRUE (rtv);
	Editor* ed = editor ();
	ed->get_selection ().set (rtv);
	ASSERT_TRUE (wait_for ([ed, rtv] { return ed->get_selection ().selected (rtv); }));
	const samplepos_t sr = session->sample_rate ();
	ed->get_selection ().set (timepos_t (sr + sr / 10), timepos_t (2 * sr));
	ed->get_selection ().set (rtv);

	PolMaxResult* result = ed->polarity_optimize_selection ();
	ASSERT_TRUE (result);
	ASSERT_EQ (2u, result->n_channels ());
	/* the first suggestion, applied as the window opens, inverts exactly one
	 * of the channels */
	EXPECT_EQ (0, result->applied_set ());
	std::shared_ptr<VELMOR::PhaseControl> pc = rtv->route ()->phase_control ();
	EXPECT_NE (pc->inverted (0), pc->inverted (1));
	/* and the old polarities come back */
	result->switch_polarities (-1);
	EXPECT_FALSE (pc->inverted (0));
	EXPECT_FALSE (pc->inverted (1));
	delete result;
	ed->get_selection ().clear ();
}

/* The commands on the time selection can be chosen exactly while there is
 * one: a range made switches them on, clearing it off again; "crop", the
 * same operation as "editor-crop", stays usable. */
TEST_F (EditorTest, TimeSelectionCommandsFollowTheTimeSelection)
{
	const char* const names[] = { "editor-crop", "editor-consolidate-with-processing", "editor-consolidate", "editor-analyze-loudness",
		                      "editor-analyze-spectrum", "editor-loudness-assistant", "editor-polarity-optimizer",
		                      "set-tempo-from-edit-range" };
	std::vector<Glib::RefPtr<Gtk::Action>> acts;
	ASSERT_TRUE (editor_actions (names, acts));
	Glib::RefPtr<Gtk::Action> crop = ActionManager::get_action ("Editor", "crop", false);
	ASSERT_TRUE (crop);
	auto sensitive = [&acts, &names] (bool want) {
		for (size_t i = 0; i < acts.size (); ++i) {
			EXPECT_EQ (want, acts[i]->get_sensitive ()) << names[i] << (want ? " with" : " without") << " a time selection";
		}
	};

	Editor* ed = editor ();
	const samplepos_t sr = session->sample_rate ();
	ed->get_selection ().clear_time ();
	ASSERT_TRUE (ed->get_selection ().time.empty ());
	sensitive (false);
	EXPECT_TRUE (crop->get_sensitive ());

	struct Step {
		const char* what;
		samplepos_t from, to; /* to < 0: clear the time selection */
		bool sensitive;
	} const steps[] = {
		{ "a range", sr, 2 * sr, true },
		{ "cleared", 0, -1, false },
		{ "another range", sr / 2, 3 * sr, true },
		{ "a range again", sr, 2 * sr, true },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		if (s.to < 0) {
			ed->get_selection ().clear_time ();
		} else {
			ed->get_selection ().set (timepos_t (s.from), timepos_t (s.to));
		}
		EXPECT_EQ (!s.sensitive, ed->get_selection ().time.empty ());
		sensitive (s.sensitive);
		EXPECT_TRUE (crop->get_sensitive ());
	}

	/* an insensitive command does nothing when activated: no analysis window */
	ed->get_selection ().clear_time ();
	ASSERT_FALSE (acts[4]->get_sensitive ());
	acts[4]->activate ();
	program_fixture::iterate_for (50);
	EXPECT_FALSE (ed->analysis_window () && ed->analysis_window ()->get_visible ());
	ed->get_selection ().clear ();
}

/* The commands that work on selected tracks can be chosen exactly while a
 * track is selected: nothing selected or only a bus leaves them greyed
 * out, while the bus still lets the strip commands (mute) through. */
TEST_F (EditorTest, TrackCommandsFollowTheTrackSelection)
{
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioTrack, 1, "SensTrack")));
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioBus, 1, "SensBus")));
	ASSERT_TRUE (settle ());
	Editor* ed = editor ();
	RouteTimeAxisView* track = nullptr;
	RouteTimeAxisView* bus = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			if (rtv->is_track () && !track && tv->name ().find ("SensTrack") == 0) {
				track = rtv;
			} else if (!rtv->is_track () && !bus && tv->name ().find ("SensBus") == 0) {
				bus = rtv;
			}
		}
	}
	ASSERT_TRUE (track);
	ASSERT_TRUE (bus);

	const char* const names[] = { "track-record-enable-toggle", "insert-time", "remove-time", "remove-gaps" };
	std::vector<Glib::RefPtr<Gtk::Action>> acts;
	ASSERT_TRUE (editor_actions (names, acts));
	auto all_are = [&acts] (bool want) {
		for (Glib::RefPtr<Gtk::Action> const& a : acts) {
			if (a->get_sensitive () != want) {
				return false;
			}
		}
		return true;
	};
	auto report = [&acts, &names] (bool want, const char* what) {
		for (size_t i = 0; i < acts.size (); ++i) {
			EXPECT_EQ (want, acts[i]->get_sensitive ()) << names[i] << " with " << what;
		}
	};

	struct Step {
		const char* what;
		RouteTimeAxisView* row; /* null: nothing selected */
		bool sensitive;
	} const steps[] = {
		{ "nothing selected", nullptr, false },
		{ "one track", track, true },
		{ "nothing again", nullptr, false },
		{ "only a bus", bus, false },
		{ "the track again", track, true },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		if (st.row) {
			ed->get_selection ().set (st.row);
			ASSERT_TRUE (wait_for ([ed, &st] { return ed->get_selection ().selected (st.row); }));
		} else {
			ed->get_selection ().clear ();
			ASSERT_TRUE (wait_for ([ed] { return ed->get_selection ().tracks.empty (); }));
		}
		wait_for ([&] { return all_are (st.sensitive); });
		report (st.sensitive, st.what);
		if (st.row == bus) {
			Glib::RefPtr<Gtk::Action> mute = ActionManager::get_action ("Editor", "track-mute-toggle", false);
			ASSERT_TRUE (mute);
			EXPECT_TRUE (mute->get_sensitive ());
		}
		/* the strip commands, and "Toggle Active", want any track or bus */
		for (const char* n : { "track-solo-toggle", "track-mute-toggle", "remove-track", "fit-selection", "track-height-small",
		                       "show-plist-selector", "move-selected-tracks-up", "toggle-track-active" }) {
			Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", n, false);
			ASSERT_TRUE (a) << n;
			EXPECT_EQ (st.row != nullptr, a->get_sensitive ()) << n << " with " << st.what;
		}
	}
	ed->get_selection ().clear ();
}

TEST_F (EditorTest, RangeCutInRippleModeAndItsUndo)
{
	RouteTimeAxisView* rtv = import_stereo ("Ripple", 0.25, 0.25);
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	ASSERT_TRUE (pl);
	const samplepos_t sr = session->sample_rate ();
	/* three one-second regions at 5, 7 and 9 s, beside the imported one at 1 s */
	std::shared_ptr<VELMOR::Region> first = pl->region_list ().front ();
	for (int i = 0; i < 3; ++i) {
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t ());
		plist.add (VELMOR::Properties::length, timecnt_t (sr));
		plist.add (VELMOR::Properties::name, std::string ("piece"));
		pl->add_region (VELMOR::RegionFactory::create (first, plist, true), timepos_t ((samplepos_t) ((5 + 2 * i) * sr)));
	}
	auto positions = [pl] () {
		std::vector<samplepos_t> p;
		for (auto const& r : pl->region_list ()) {
			p.push_back (r->position_sample ());
		}
		std::sort (p.begin (), p.end ());
		return p;
	};
	const std::vector<samplepos_t> before = positions ();
	ASSERT_EQ ((std::vector<samplepos_t> { sr, 5 * sr, 7 * sr, 9 * sr }), before);

	VELMOR::Config->set_edit_mode (VELMOR::Ripple);
	Editor* ed = editor ();
	ed->get_selection ().set (rtv);
	ASSERT_TRUE (wait_for ([ed, rtv] { return ed->get_selection ().selected (rtv); }));
	/* the range from 6.5 to 8.5 s holds the middle region whole */
	ed->get_selection ().set (timepos_t ((samplepos_t) (6.5 * sr)), timepos_t ((samplepos_t) (8.5 * sr)));
	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "editor-cut"));
	/* the piece at 7 s went, the one at 9 s moved up by the range's 2 s, the others stayed */
	std::vector<samplepos_t> after = positions ();
	ASSERT_EQ (3u, after.size ());
	EXPECT_EQ (sr, after[0]);
	EXPECT_EQ (5 * sr, after[1]);
	EXPECT_EQ (7 * sr, after[2]);
	EXPECT_EQ (sr, pl->top_region_at (timepos_t ((samplepos_t) (7 * sr)))->length_samples ());
	/* what was cut is in the cut buffer */
	EXPECT_EQ (1u, ed->get_cut_buffer ().playlists.size ());

	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "undo"));
	EXPECT_EQ (before, positions ());
	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "redo"));
	EXPECT_EQ (after, positions ());
	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "undo"));
	EXPECT_EQ (before, positions ());
	/* the rows show what the playlist holds */
	ASSERT_TRUE (settle ());
	EXPECT_EQ (4u, rtv->view ()->region_views ().size ());
	VELMOR::Config->set_edit_mode (VELMOR::Slide);

	/* the toolbar's dropdowns follow the configuration, and cycling goes
	 * Slide, Ripple, Lock and round */
	struct ModeCase {
		const char* edit;
		bool ripple_shown;
	};
	const ModeCase modes[] = { { "Ripple", true }, { "Lock", false }, { "Slide", false } };
	for (ModeCase const& m : modes) {
		ASSERT_TRUE (ActionManager::do_action ("Editor", "cycle-edit-mode"));
		ASSERT_TRUE (wait_for ([ed, &m] { return ed->edit_mode_text () == m.edit; })) << m.edit << " " << ed->edit_mode_text ();
		EXPECT_EQ (m.ripple_shown, ed->ripple_mode_shown ()) << m.edit;
	}
	VELMOR::Config->set_ripple_mode (VELMOR::RippleAll);
	ASSERT_TRUE (wait_for ([ed] { return ed->ripple_mode_text () == "All"; }));
	ed->set_ripple_mode (VELMOR::RippleSelected);
	EXPECT_EQ (VELMOR::RippleSelected, VELMOR::Config->get_ripple_mode ());
	ed->get_selection ().clear ();
}

/* The undo and redo actions, and the Edit menu's entries of them, name the
 * step they would take and are usable only while there is one; the two
 * alternate redo actions keep their plain label. */
TEST_F (EditorTest, UndoAndRedoActionsNameTheNextStep)
{
	Editor* ed = editor ();
	session->history ().clear ();
	Glib::RefPtr<Gtk::Action> undo = ActionManager::get_action ("EditorEditing", "undo");
	Glib::RefPtr<Gtk::Action> redo = ActionManager::get_action ("EditorEditing", "redo");
	ASSERT_TRUE (undo && redo);
	struct Shown {
		std::string undo;
		bool undo_usable;
		std::string redo;
		bool redo_usable;
	};
	auto shows = [&] (Shown const& want) {
		return wait_for ([&] {
			return undo->property_label ().get_value () == want.undo && undo->get_sensitive () == want.undo_usable
			       && redo->property_label ().get_value () == want.redo && redo->get_sensitive () == want.redo_usable;
		});
	};
	ASSERT_TRUE (shows ({ "Undo", false, "Redo", false })) << undo->property_label ().get_value ();

	const samplepos_t sr = session->sample_rate ();
	ed->add_location_mark_with_flag (timepos_t (11 * sr), VELMOR::Location::IsMark, 0);
	ASSERT_TRUE (shows ({ "Undo (add marker)", true, "Redo", false })) << undo->property_label ().get_value ();
	ed->add_location_mark_with_flag (timepos_t (12 * sr), VELMOR::Location::IsMark, 0);
	ed->temporal_zoom_step (true); /* not a step of the history */
	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "undo"));
	EXPECT_TRUE (shows ({ "Undo (add marker)", true, "Redo (add marker)", true })) << redo->property_label ().get_value ();
	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "undo"));
	EXPECT_TRUE (shows ({ "Undo", false, "Redo (add marker)", true }));
	for (char const* alt : { "alternate-redo", "alternate-alternate-redo" }) {
		EXPECT_EQ ("Redo", ActionManager::get_action ("EditorEditing", alt)->property_label ().get_value ()) << alt;
	}

	/* the menu bar's entries are the main editor's actions, also with a
	 * clip editor's own copies of them made later */
	if (Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/Main/Edit/redo"))) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (item->get_child ());
		ASSERT_TRUE (l);
		EXPECT_TRUE (wait_for ([l] { return l->get_text () == "Redo (add marker)"; })) << l->get_text ();
		EXPECT_TRUE (item->is_sensitive ());
	} else {
		ADD_FAILURE () << "no Redo in the Edit menu";
	}
	std::vector<Glib::RefPtr<Gtk::ActionGroup>> in_menus = ActionManager::ui_manager->get_action_groups ();
	for (Glib::RefPtr<Gtk::ActionGroup> const& g : in_menus) {
		Glib::RefPtr<Gtk::Action> a = g->get_action ("undo");
		if (a && g->get_name () != "EditorEditing" && g->get_name () != "Editing") {
			ADD_FAILURE () << "the menus may take undo from " << g->get_name ();
		}
	}

	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "redo"));
	ASSERT_TRUE (ActionManager::do_action ("EditorEditing", "redo"));
	EXPECT_TRUE (shows ({ "Undo (add marker)", true, "Redo", false }));
	/* a clear history leaves nothing to name */
	session->history ().clear ();
	EXPECT_TRUE (shows ({ "Undo", false, "Redo", false }));
	ed->set_zoom_focus (ZoomFocusLeft);
}

/* The divider between the rows and the session overview: a saved absolute
 * size of at least one pixel is the rows' height, anything else leaves the
 * rows all but the overview's own height; the state written holds where the
 * divider is. */
TEST_F (EditorTest, TimelinePaneDividerFromTheSavedState)
{
	Editor* ed = editor ();
	VelmorWidgets::Pane* pane = ed->timeline_pane ();
	ASSERT_TRUE (pane);
	ASSERT_EQ (2u, pane->n_children ());
	ASSERT_TRUE (wait_for ([pane] { return pane->get_allocation ().get_height () > 300; }));
	std::vector<Gtk::Widget*> parts = pane->get_children ();
	ASSERT_EQ (2u, parts.size ());
	Gtk::Widget* rows = parts[0];
	Gtk::Widget* overview = parts[1];
	ASSERT_TRUE (overview->get_visible ()) << "the overview is hidden: nothing to measure";

	struct Case {
		char const* saved; /* null: no property */
		int rows;          /* the rows' height; -1: all but the overview */
	};
	const Case cases[] = { { "250", 250 }, { "0.5", -1 }, { "lots", -1 }, { nullptr, -1 }, { "301.5", 301 } };
	for (Case const& c : cases) {
		XMLNode node ("Editor");
		if (c.saved) {
			node.set_property ("edit-vertical-pane-size", std::string (c.saved));
		}
		ed->set_state (node, 0);
		const int total = pane->get_allocation ().get_height ();
		const int want = c.rows >= 0 ? c.rows : total - pane->divider_width () - overview->size_request ().height;
		EXPECT_TRUE (wait_for ([rows, want] { return rows->get_allocation ().get_height () == want; }))
		        << (c.saved ? c.saved : "none") << ": " << rows->get_allocation ().get_height () << " not " << want;
		EXPECT_GE (overview->get_allocation ().get_height (), overview->size_request ().height) << (c.saved ? c.saved : "none");
		XMLNode& written = ed->get_state ();
		std::string s;
		EXPECT_TRUE (written.get_property ("edit-vertical-pane-size", s));
		EXPECT_EQ (want, std::atoi (s.c_str ())) << (c.saved ? c.saved : "none");
		delete &written;
	}
	XMLNode none ("Editor");
	ed->set_state (none, 0);
	ASSERT_TRUE (settle ());

	/* the overview hidden ("Show Summary" off): the rows take all the room,
	 * and give it back when it shows again */
	Glib::RefPtr<Gtk::ToggleAction> summary = ActionManager::get_toggle_action ("Editor", "ToggleSummary");
	ASSERT_TRUE (summary && summary->get_active ());
	summary->set_active (false);
	EXPECT_TRUE (wait_for ([rows, pane] { return rows->get_allocation ().get_height () == pane->get_allocation ().get_height (); }))
	        << rows->get_allocation ().get_height () << " of " << pane->get_allocation ().get_height ();
	summary->set_active (true);
	EXPECT_TRUE (wait_for ([rows, overview, pane] {
		return rows->get_allocation ().get_height () == pane->get_allocation ().get_height () - pane->divider_width () - overview->size_request ().height;
	}));
}

TEST_F (EditorTest, PeakReadoutOverARegionInDbfs)
{
	RouteTimeAxisView* rtv = stereo_row ();
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	RegionPeakCursor* pc = editor ()->region_peak_cursor ();
	ASSERT_TRUE (pc);
	const samplepos_t pos = arv->region ()->position_sample ();
	const samplecnt_t len = arv->region ()->length_samples ();
	const samplecnt_t spp = 512;
	struct Case {
		samplepos_t where;
		bool shown;
	};
	/* inside, at both ends, and one sample beyond either */
	const Case cases[] = { { pos + len / 2, true }, { pos, true }, { pos + len, true }, { pos - 1, false }, { pos + len + 1, false } };
	for (Case const& c : cases) {
		pc->set (arv, c.where, spp);
		EXPECT_EQ (c.shown, pc->visible ()) << c.where - pos;
	}
	/* over the louder channel's 0.5 peak: -6.0 dBFS, the other way round as far */
	pc->set (arv, pos + len / 2, spp);
	const std::string t = pc->text ();
	EXPECT_NE (std::string::npos, t.find ("Max: +0.50  -6.0 dBFS")) << t;
	EXPECT_NE (std::string::npos, t.find ("Min: -0.50  -6.0 dBFS")) << t;
	pc->hide ();
	EXPECT_FALSE (pc->visible ());

	/* the rows scrolled up or down: the readout does not stay behind over
	 * what is there now */
	ASSERT_TRUE (settle ());
	pc->set (arv, pos + len / 2, spp);
	ASSERT_TRUE (pc->visible ());
	editor ()->vertical_adjustment.value_changed ();
	EXPECT_FALSE (pc->visible ());
}

TEST_F (EditorTest, RecordingGrowsItsBoxAndLeavesARegion)
{
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioTrack, 1, "Take")));
	ASSERT_TRUE (settle ());
	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (tv->name ().compare (0, 4, "Take") == 0) {
			rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		}
	}
	ASSERT_TRUE (rtv && rtv->track ());
	ASSERT_TRUE (settle ());
	StreamView* sv = rtv->view ();
	ASSERT_TRUE (sv);
	const size_t regions_before = sv->region_views ().size ();
	const samplepos_t sr = session->sample_rate ();

	ASSERT_TRUE (record_from_the_start (rtv));

	/* the box starts and grows while the transport rolls */
	ASSERT_TRUE (wait_for ([sv] { return !sv->rec_boxes ().empty () && sv->rec_boxes ().back ().length > 0; }, 10000));
	const samplecnt_t early = sv->rec_boxes ().back ().length;
	/* and so does the region being recorded, in a view of its own */
	RegionView* rec_view = nullptr;
	ASSERT_TRUE (wait_for ([sv, regions_before, &rec_view] {
		if (sv->region_views ().size () > regions_before) {
			rec_view = sv->region_views ().front ();
		}
		return rec_view != nullptr;
	}, 10000));
	EXPECT_TRUE (session->transport_rolling ());
	EXPECT_TRUE (rtv->playlist ()->region_list ().size () == regions_before) << "the recording region is not in the playlist";
	const samplecnt_t early_region = rec_view->region ()->length_samples ();
	ASSERT_TRUE (wait_for ([sr] { return session->transport_sample () > 2 * sr; }, 10000));
	program_fixture::iterate_for (250);
	ASSERT_FALSE (sv->rec_boxes ().empty ());
	EXPECT_GT (sv->rec_boxes ().back ().length, early);
	EXPECT_TRUE (session->transport_rolling ());
	ASSERT_EQ (regions_before + 1, sv->region_views ().size ());
	EXPECT_EQ (rec_view, sv->region_views ().front ());
	EXPECT_GT (rec_view->region ()->length_samples (), early_region);
	EXPECT_GT (rec_view->region ()->length_samples (), sr);
	/* drawn: the box is as wide as what was captured so far */
	VelmorCanvas::Rectangle* box = sv->rec_boxes ().back ().rectangle;
	EXPECT_NEAR (sv->rec_boxes ().back ().length / (double) editor ()->samples_per_pixel (), box->x1 () - box->x0 (), 2.0);

	ASSERT_TRUE (stop_recording (rtv));

	/* the take: a region of about two seconds with its file, shown on the
	 * row in place of the recording region */
	ASSERT_TRUE (wait_for ([rtv, regions_before] { return rtv->playlist ()->region_list ().size () > regions_before; }, 10000));
	std::shared_ptr<VELMOR::Region> take = rtv->playlist ()->region_list ().back ();
	ASSERT_TRUE (wait_for ([sv, regions_before, take] { return sv->region_views ().size () == regions_before + 1 && sv->find_view (take); }, 10000));
	EXPECT_GE (take->length_samples (), 2 * sr);
	std::shared_ptr<VELMOR::FileSource> fs = std::dynamic_pointer_cast<VELMOR::FileSource> (take->source (0));
	ASSERT_TRUE (fs);
	EXPECT_TRUE (Glib::file_test (fs->path (), Glib::FILE_TEST_IS_REGULAR)) << fs->path ();
	/* the boxes go once the transport has stopped */
	EXPECT_TRUE (wait_for ([sv] { return sv->rec_boxes ().empty (); }));
}

namespace {

/* A new track called `name`, armed and recording the session's loop
 * from `loop_start` to `loop_end` (the loop range made here, in `loop`);
 * its row, or null. */
RouteTimeAxisView*
record_a_loop (std::string const& name, samplepos_t loop_start, samplepos_t loop_end, VELMOR::Location*& loop)
{
	loop = nullptr;
	if (!app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioTrack, 1, name)) || !settle ()) {
		return nullptr;
	}
	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (tv->name ().compare (0, name.size (), name) == 0) {
			rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		}
	}
	if (!rtv || !rtv->track () || !rtv->view ()) {
		return nullptr;
	}
	loop = new VELMOR::Location (*session, timepos_t (loop_start), timepos_t (loop_end), "Loop", VELMOR::Location::IsAutoLoop);
	session->locations ()->add (loop, false);
	program_fixture::iterate_for (50);

	session->request_locate (loop_start, false, VELMOR::MustStop);
	if (!wait_for ([=] { return session->transport_sample () == loop_start; }, 5000)) {
		return nullptr;
	}
	rtv->track ()->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_play_loop (true);
	if (!session->transport_rolling ()) {
		session->request_roll ();
	}
	return rtv;
}

/* the lane's views of regions being recorded */
std::vector<RegionView*>
recording_views (StreamView* sv)
{
	std::vector<RegionView*> v;
	for (RegionView* rv : sv->region_views ()) {
		if (rv->recording ()) {
			v.push_back (rv);
		}
	}
	return v;
}

} // namespace

/* Loop recording: each pass gets a region of its own that grows as the
 * files fill, laid over its pass and starting in the files where the pass
 * before it ended; a finished pass's region takes what was captured in it
 * and its box goes. */
TEST_F (EditorTest, LoopRecordingGrowsARegionForEachPassAndHidesTheFinishedPassesBox)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_show_waveforms_while_recording ();
	ui.set_show_waveforms_while_recording (true);
	const samplepos_t sr = session->sample_rate ();
	const samplepos_t loop_start = sr / 2, loop_end = loop_start + 2 * sr;
	VELMOR::Location* loop = nullptr;
	RouteTimeAxisView* rtv = record_a_loop ("Looped", loop_start, loop_end, loop);
	ASSERT_TRUE (rtv);
	StreamView* sv = rtv->view ();
	auto rec_views = [sv] () { return recording_views (sv); };

	/* the first pass: one box, one growing region */
	ASSERT_TRUE (wait_for ([&] { return rec_views ().size () == 1 && session->transport_sample () > loop_start + sr; }, 10000))
	        << rec_views ().size () << " recording views, " << sv->rec_boxes ().size () << " boxes";
	EXPECT_EQ (1u, sv->rec_boxes ().size ());
	RegionView* first = rec_views ().front ();
	EXPECT_EQ (loop_start, first->region ()->position_sample ());
	EXPECT_EQ (0, first->region ()->start_sample ());

	/* well into the second pass */
	ASSERT_TRUE (wait_for ([&] {
		return sv->rec_boxes ().size () == 2 && rec_views ().size () == 2 && session->transport_sample () > loop_start + sr / 2
		       && session->transport_sample () < loop_end - sr / 2;
	}, 10000)) << rec_views ().size () << " recording views, " << sv->rec_boxes ().size () << " boxes, at " << session->transport_sample ();
	std::vector<RegionView*> views = rec_views ();
	RegionView* second = views.front () == first ? views.back () : views.front ();
	ASSERT_NE (first, second);
	const samplecnt_t early = second->region ()->length_samples ();
	program_fixture::iterate_for (400);
	ASSERT_EQ (2u, sv->rec_boxes ().size ());
	EXPECT_TRUE (session->transport_rolling ());
	EXPECT_GT (second->region ()->length_samples (), early) << "the second pass's region grows";
	EXPECT_EQ (loop_start, second->region ()->position_sample ()) << "laid over its own pass";
	/* the first pass is done: its region holds what was captured in it,
	 * the second's material follows it in the same files */
	EXPECT_EQ (rtv->track ()->captured_in_pass (0), first->region ()->length_samples ());
	EXPECT_NEAR ((double) (loop_end - loop_start), (double) first->region ()->length_samples (), 4096.0);
	EXPECT_EQ (first->region ()->length_samples (), second->region ()->start_sample ());
	EXPECT_EQ (first->region ()->source (0), second->region ()->source (0));
	EXPECT_FALSE (sv->rec_boxes ().front ().rectangle->visible ()) << "the finished pass's box is hidden";
	EXPECT_TRUE (sv->rec_boxes ().back ().rectangle->visible ());

	ASSERT_TRUE (stop_recording (rtv));
	session->request_play_loop (false);
	EXPECT_TRUE (wait_for ([rtv] { return rtv->playlist ()->region_list ().size () >= 2; }, 10000)) << "a take per pass";
	EXPECT_TRUE (wait_for ([sv] { return sv->rec_boxes ().empty (); }));
	session->locations ()->remove (loop);
	ui.set_show_waveforms_while_recording (was);
}

/* A region being recorded that goes from the lane (here the first pass's,
 * while the second pass records) takes every recording box of the lane
 * with it, not only its own. */
TEST_F (EditorTest, ARecordedRegionThatGoesTakesEveryRecordingBoxOfItsLane)
{
	const samplepos_t sr = session->sample_rate ();
	const samplepos_t loop_start = sr / 2, loop_end = loop_start + 2 * sr;
	VELMOR::Location* loop = nullptr;
	RouteTimeAxisView* rtv = record_a_loop ("Dropped", loop_start, loop_end, loop);
	ASSERT_TRUE (rtv);
	StreamView* sv = rtv->view ();
	ASSERT_TRUE (wait_for ([&] {
		return sv->rec_boxes ().size () == 2 && recording_views (sv).size () == 2 && session->transport_sample () < loop_end - sr / 2;
	}, 10000)) << recording_views (sv).size () << " recording views, " << sv->rec_boxes ().size () << " boxes";
	std::vector<RegionView*> views = recording_views (sv);
	/* the first pass's region: the one that starts at the files' start */
	RegionView* first = views.front ()->region ()->start_sample () == 0 ? views.front () : views.back ();
	std::shared_ptr<VELMOR::Region> gone = first->region ();
	const size_t shown = sv->region_views ().size ();
	sv->remove_region_view (gone);
	EXPECT_TRUE (sv->rec_boxes ().empty ()) << sv->rec_boxes ().size () << " boxes left";
	EXPECT_EQ (shown - 1, sv->region_views ().size ());
	EXPECT_FALSE (sv->find_view (gone));

	ASSERT_TRUE (stop_recording (rtv));
	session->request_play_loop (false);
	EXPECT_TRUE (wait_for ([sv] { return sv->rec_boxes ().empty () && recording_views (sv).empty (); }, 10000));
	session->locations ()->remove (loop);
}

/* A pass that ended before its files held all of it: the reports that
 * come while the rest is still on its way leave its box up and its region
 * short; once the files hold the pass, its region takes what was captured
 * in it and only then its box goes. The disk thread is held over the
 * loop's end so that the files lag the pass. */
TEST_F (EditorTest, LoopRecordingKeepsAFinishedPassesBoxUntilItsFilesHoldThePass)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_show_waveforms_while_recording ();
	ui.set_show_waveforms_while_recording (true);
	const samplepos_t sr = session->sample_rate ();
	const samplepos_t loop_start = sr / 2, loop_end = loop_start + 2 * sr;
	VELMOR::Location* loop = nullptr;
	RouteTimeAxisView* rtv = record_a_loop ("Lagging", loop_start, loop_end, loop);
	ASSERT_TRUE (rtv);
	StreamView* sv = rtv->view ();
	std::shared_ptr<VELMOR::AudioTrack> t = std::dynamic_pointer_cast<VELMOR::AudioTrack> (rtv->track ());
	ASSERT_TRUE (t && t->disk_writer ());
	const uint32_t nchans = t->disk_writer ()->n_channels ();
	ASSERT_GT (nchans, 0u);

	/* near the end of the first pass, with its region growing */
	ASSERT_TRUE (wait_for ([&] {
		return recording_views (sv).size () == 1 && t->capture_pass_count () == 1 && session->transport_sample () > loop_end - sr / 2;
	}, 10000)) << recording_views (sv).size () << " recording views, at " << session->transport_sample ();
	RegionView* first = recording_views (sv).front ();

	/* nothing more reaches the files until the second pass is under way */
	struct HeldButler {
		explicit HeldButler (VELMOR::Butler& b) : butler (b) { butler.stop (); }
		~HeldButler () { butler.start (); }
		VELMOR::Butler& butler;
	};
	std::vector<std::shared_ptr<VELMOR::AudioFileSource>> files;
	samplecnt_t in_files = 0;
	{
		HeldButler held (session->media ().butler ());
		for (uint32_t c = 0; c < nchans; ++c) {
			files.push_back (t->write_source (c));
			ASSERT_TRUE (files.back ()) << "channel " << c;
		}
		ASSERT_TRUE (wait_for ([&] {
			return t->capture_pass_count () == 2 && sv->rec_boxes ().size () == 2 && session->transport_sample () > loop_start + sr / 8;
		}, 10000)) << t->capture_pass_count () << " passes, " << sv->rec_boxes ().size () << " boxes, at " << session->transport_sample ();
		in_files = files.front ()->length_samples ();
		const samplecnt_t pass = t->captured_in_pass (0);
		ASSERT_LT (in_files, pass) << "the files hold all of the first pass already";

		/* every file reports what it holds: the first pass is not all there */
		for (std::shared_ptr<VELMOR::AudioFileSource> const& f : files) {
			f->PeakRangeReady (0, f->length_samples ()); /* EMIT SIGNAL */
		}
		program_fixture::iterate_for (100);
		EXPECT_TRUE (sv->rec_boxes ().front ().rectangle->visible ()) << "the box of a pass its files do not hold yet is hidden";
		EXPECT_LE (first->region ()->length_samples (), in_files);
		EXPECT_EQ (pass, t->captured_in_pass (0));
	}

	/* the files catch up: the region takes the whole pass, and its box goes
	 * with that and not before */
	bool hidden_early = false;
	EXPECT_TRUE (wait_for ([&] {
		const bool hidden = !sv->rec_boxes ().front ().rectangle->visible ();
		const bool whole = first->region ()->length_samples () == t->captured_in_pass (0);
		hidden_early = hidden_early || (hidden && !whole);
		return hidden && whole;
	}, 10000)) << first->region ()->length_samples () << " of the " << t->captured_in_pass (0) << " samples of the pass, its box "
	           << (sv->rec_boxes ().front ().rectangle->visible () ? "shown" : "hidden");
	EXPECT_FALSE (hidden_early) << "the box went before the region held the pass";
	EXPECT_GT (files.front ()->length_samples (), in_files);
	EXPECT_EQ (loop_start, first->region ()->position_sample ());
	EXPECT_EQ (0, first->region ()->start_sample ());
	EXPECT_TRUE (sv->rec_boxes ().back ().rectangle->visible ());

	ASSERT_TRUE (stop_recording (rtv));
	session->request_play_loop (false);
	EXPECT_TRUE (wait_for ([sv] { return sv->rec_boxes ().empty (); }));
	session->locations ()->remove (loop);
	ui.set_show_waveforms_while_recording (was);
}

/* While the session records its loop, setting the loop range changes
 * nothing at all; recording without the loop played, it is set as ever. */
TEST_F (EditorTest, TheLoopBeingRecordedKeepsItsRange)
{
	const samplepos_t sr = session->sample_rate ();
	const samplepos_t loop_start = sr / 2, loop_end = loop_start + 2 * sr;
	VELMOR::Location* loop = nullptr;
	RouteTimeAxisView* rtv = record_a_loop ("Kept", loop_start, loop_end, loop);
	ASSERT_TRUE (rtv && loop);
	ASSERT_EQ (loop, session->locations ()->auto_loop_location ());
	ASSERT_TRUE (wait_for ([] { return session->actively_recording () && session->get_play_loop (); }, 10000));
	uint32_t depth = session->undo_depth ();
	editor ()->set_loop_range (timepos_t (sr), timepos_t (4 * sr), "set loop range");
	EXPECT_EQ (loop_start, loop->start ().samples ());
	EXPECT_EQ (loop_end, loop->end ().samples ());
	EXPECT_EQ (depth, session->undo_depth ());
	ASSERT_TRUE (stop_recording (rtv));
	session->request_play_loop (false);
	ASSERT_TRUE (wait_for ([] { return !session->get_play_loop (); }, 5000));

	ASSERT_TRUE (record_from_the_start (rtv));
	ASSERT_TRUE (wait_for ([] { return session->actively_recording (); }, 10000));
	ASSERT_FALSE (session->get_play_loop ());
	depth = session->undo_depth ();
	editor ()->set_loop_range (timepos_t (sr), timepos_t (4 * sr), "set loop range");
	EXPECT_EQ (sr, loop->start ().samples ()) << "recording without the loop";
	EXPECT_EQ (4 * sr, loop->end ().samples ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ASSERT_TRUE (stop_recording (rtv));
	session->locations ()->remove (loop);
}

/* With "show-waveforms-while-recording" off a take shows its growing box
 * alone: no region is made for it while it records. */
TEST_F (EditorTest, WithoutWaveformsWhileRecordingATakeShowsItsBoxAlone)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_show_waveforms_while_recording ();
	ui.set_show_waveforms_while_recording (false);
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioTrack, 1, "Boxed")));
	ASSERT_TRUE (settle ());
	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (tv->name ().compare (0, 5, "Boxed") == 0) {
			rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		}
	}
	ASSERT_TRUE (rtv && rtv->track ());
	StreamView* sv = rtv->view ();
	ASSERT_TRUE (sv);
	const size_t regions_before = sv->region_views ().size ();
	const samplepos_t sr = session->sample_rate ();

	ASSERT_TRUE (record_from_the_start (rtv));
	ASSERT_TRUE (wait_for ([sv, sr] { return !sv->rec_boxes ().empty () && sv->rec_boxes ().back ().length > sr; }, 10000));
	program_fixture::iterate_for (250);
	EXPECT_EQ (regions_before, sv->region_views ().size ()) << "a region view for the take";

	ASSERT_TRUE (stop_recording (rtv));
	/* the take itself comes as ever */
	EXPECT_TRUE (wait_for ([rtv, regions_before] { return rtv->playlist ()->region_list ().size () > regions_before; }, 10000));
	ui.set_show_waveforms_while_recording (was);
}

/* The audio lane's waves: a vertical zoom below 1 refused, another given
 * to every view and its waves; a new input channel shares the height out
 * again; the crossfades of the views overlapping a region hidden, and
 * those of a region elsewhere left alone. */
TEST_F (EditorTest, TheAudioLaneScalesAndReloadsItsWavesAndHidesTouchingCrossfades)
{
	RouteTimeAxisView* rtv = stereo_row ();
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	AudioStreamView* sv = dynamic_cast<AudioStreamView*> (rtv->view ());
	ASSERT_TRUE (sv);
	ASSERT_EQ (2u, arv->wave_views ().size ());

	EXPECT_EQ (-1, sv->set_amplitude_above_axis (0.5));
	EXPECT_EQ (1.0, arv->amplitude_above_axis ());
	EXPECT_EQ (0, sv->set_amplitude_above_axis (2.0));
	EXPECT_EQ (2.0, arv->amplitude_above_axis ());
	for (VelmorWaveView::WaveView* w : arv->wave_views ()) {
		EXPECT_EQ (2.0, w->amplitude_above_axis ());
	}

	/* a third input: the two waves take a third of the height each */
	const double h = arv->wave_views ().front ()->height ();
	std::shared_ptr<VELMOR::IO> in = rtv->route ()->input ();
	ASSERT_EQ (0, in->add_port ("", this, VELMOR::DataType::AUDIO));
	EXPECT_TRUE (wait_for ([&arv, h] {
		return arv->wave_views ().size () == 2 && std::fabs (arv->wave_views ().front ()->height () - h * 2 / 3) < 1.0;
	}, 10000)) << arv->wave_views ().size () << " waves";
	for (VelmorWaveView::WaveView* w : arv->wave_views ()) {
		EXPECT_EQ (2.0, w->amplitude_above_axis ()) << "the zoom kept for the waves made again";
	}
	ASSERT_EQ (0, in->remove_port (in->audio (2), this));
	EXPECT_TRUE (wait_for ([&arv, h] { return arv->wave_views ().size () == 2 && std::fabs (arv->wave_views ().front ()->height () - h) < 1.0; }, 10000));
	EXPECT_EQ (0, sv->set_amplitude_above_axis (1.0));

	/* long fades: both crossfades drawn */
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	const samplecnt_t fade = ar->length_samples () / 4;
	ar->set_fade_in_length (fade);
	ar->set_fade_out_length (fade);
	arv->reset_fade_shapes ();
	ASSERT_TRUE (arv->start_xfade_shown () && arv->end_xfade_shown ());
	std::shared_ptr<VELMOR::AudioRegion> far = std::dynamic_pointer_cast<VELMOR::AudioRegion> (VELMOR::RegionFactory::create (ar, false));
	ASSERT_TRUE (far);
	far->set_position (ar->end_position () + timecnt_t ((samplepos_t) 10 * session->sample_rate ()));
	auto none = sv->hide_xfades_with (far);
	EXPECT_TRUE (none.first.empty () && none.second.empty ());
	EXPECT_TRUE (arv->start_xfade_shown () && arv->end_xfade_shown ());
	EXPECT_TRUE (arv->start_xfade_curve_item ()->visible ());
	auto hidden = sv->hide_xfades_with (ar);
	EXPECT_EQ ((std::list<AudioRegionView*> { arv }), hidden.first);
	EXPECT_EQ ((std::list<AudioRegionView*> { arv }), hidden.second);
	EXPECT_FALSE (arv->start_xfade_shown () || arv->end_xfade_shown ());
	EXPECT_FALSE (arv->start_xfade_curve_item ()->visible ());
	EXPECT_FALSE (arv->end_xfade_curve_item ()->visible ());
	arv->show_xfades ();
	EXPECT_TRUE (arv->start_xfade_curve_item ()->visible ());
	ar->set_fade_in_length (64);
	ar->set_fade_out_length (64);
	arv->reset_fade_shapes ();
}

namespace {

/* A pane whose peak worker cannot be started, as when the system has no
 * threads left. */
class ThreadlessRegionEditor : public AudioRegionEditor
{
public:
	using AudioRegionEditor::AudioRegionEditor;

protected:
	bool start_peak_worker () override { return false; }
};

} // namespace

TEST_F (EditorTest, AudioRegionEditorShowsTheGainWithoutWritingIt)
{
	RouteTimeAxisView* rtv = stereo_row ();
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	const float before = (float) ar->scale_amplitude ();

	struct Case {
		float gain;
		const char* text;
		bool polarity;
	};
	/* in range, at the limit, silent, and below what the adjustment holds */
	const Case cases[] = {
		{ 1.f, "0.0", false },      { 0.5f, "-6.0", false },   { -0.5f, "-6.0", true },  { 100.f, "40.0", false },
		{ 0.f, "-inf", false },     { 1e-20f, "-inf", false }, { 0.001f, "-60.0", false }, { -0.001f, "-60.0", true },
	};
	for (Case const& c : cases) {
		ar->set_scale_amplitude (c.gain);
		program_fixture::iterate_for (20);
		{
			AudioRegionEditor pane (session, arv);
			program_fixture::iterate_for (50);
			EXPECT_EQ (c.gain, (float) ar->scale_amplitude ()) << c.gain;
			EXPECT_EQ (c.text, pane.gain_text ()) << c.gain;
			/* the spinner reads its text back when it loses the focus */
			pane.gain_spinner ().update ();
			EXPECT_EQ (c.gain, (float) ar->scale_amplitude ()) << c.gain;
			EXPECT_EQ (c.polarity, pane.polarity_shown ()) << c.gain;
			EXPECT_EQ ("Gain Envelope", pane.region_line_text ());
			EXPECT_FALSE (pane.show_on_touch_sensitive ());
		}
		EXPECT_EQ (c.gain, (float) ar->scale_amplitude ()) << c.gain;
	}

	{
		/* turning the polarity of a gain the adjustment cannot hold keeps its magnitude */
		ar->set_scale_amplitude (0.001f);
		program_fixture::iterate_for (20);
		AudioRegionEditor pane (session, arv);
		pane.set_polarity (true);
		EXPECT_EQ (-0.001f, (float) ar->scale_amplitude ());

		/* -6 dB with the polarity inverted is a negative factor of that size */
		pane.set_gain_db (-6.0);
		EXPECT_FLOAT_EQ (-powf (10.f, -0.3f), (float) ar->scale_amplitude ());
		pane.set_polarity (false);
		EXPECT_FLOAT_EQ (powf (10.f, -0.3f), (float) ar->scale_amplitude ());

		/* a value typed in is written */
		pane.gain_spinner ().set_text ("-3.5");
		pane.gain_spinner ().update ();
		EXPECT_FLOAT_EQ (powf (10.f, -0.175f), (float) ar->scale_amplitude ());

		/* a change made elsewhere is shown, and not written back */
		ar->set_scale_amplitude (0.25f);
		ASSERT_TRUE (wait_for ([&pane] { return pane.gain_text () == "-12.0"; }));
		EXPECT_EQ (0.25f, (float) ar->scale_amplitude ());

		pane.set_fade_before_fx (true);
		EXPECT_TRUE (ar->fade_before_fx ());
		ar->set_fade_before_fx (false);
		ASSERT_TRUE (wait_for ([&pane] { return !pane.fade_before_fx_shown (); }));
	}
	ar->set_scale_amplitude (before);
	program_fixture::iterate_for (20);
}

TEST_F (EditorTest, AudioRegionEditorMeasuresThePeakInItsOwnThread)
{
	RouteTimeAxisView* loud = stereo_row ();
	RouteTimeAxisView* silent = import_stereo ("Silent", 0.0, 0.0);
	ASSERT_TRUE (loud && silent);

	struct Case {
		RouteTimeAxisView* row;
		double db; /* NAN: silent */
	};
	const Case cases[] = { { loud, 20.0 * std::log10 (0.5) }, { silent, NAN } };
	for (Case const& c : cases) {
		AudioRegionView* const arv = region_view_once_ready (c.row);
		ASSERT_TRUE (arv);
		AudioRegionEditor pane (session, arv);
		EXPECT_EQ ("Analyzing", pane.peak_amplitude_text ());
		ASSERT_TRUE (wait_for ([&pane] { return pane.peak_amplitude_text () != "Analyzing"; }, 10000));
		EXPECT_TRUE (pane.peak_worker_running ());
		const std::string t = pane.peak_amplitude_text ();
		if (std::isnan (c.db)) {
			EXPECT_EQ ("-inf", t);
		} else {
			/* two decimals; the 16-bit file is a little under its nominal peak */
			ASSERT_EQ (2u, t.size () - t.find ('.') - 1) << t;
			EXPECT_NEAR (c.db, std::stod (t), 0.011) << t;
		}
	}

	/* No worker: the pane says it has no value, and closes without waiting
	 * for a thread that never ran. */
	AudioRegionView* arv = ready_region_view (loud);
	ASSERT_TRUE (arv);
	const float gain = (float) arv->audio_region ()->scale_amplitude ();
	{
		ThreadlessRegionEditor pane (session, arv);
		ASSERT_TRUE (wait_for ([&pane] { return pane.peak_amplitude_text () != "Analyzing"; }));
		EXPECT_EQ ("\u2014", pane.peak_amplitude_text ());
		EXPECT_FALSE (pane.peak_worker_running ());
	}
	EXPECT_EQ (gain, (float) arv->audio_region ()->scale_amplitude ());

	/* the region's own window holds the audio pane */
	arv->show_region_editor ();
	ASSERT_TRUE (arv->region_editor_window ());
	EXPECT_EQ ("Region Properties", std::string (arv->region_editor_window ()->get_title ()));
	EXPECT_TRUE (dynamic_cast<AudioRegionEditor*> (&arv->region_editor_window ()->region_editor ()));
	arv->region_editor_window ()->hide ();
}

TEST_F (EditorTest, PunchAndLoopRangesAndTheFollowedPlayhead)
{
	Editor* ed = editor ();
	const samplepos_t sr = session->sample_rate ();
	struct Case {
		const char* what;
		void (Editor::*set) (timepos_t const&, timepos_t const&, std::string const&);
		VELMOR::Location* (VELMOR::Locations::*get) () const;
		/* steps added by setting the range it already has */
		uint32_t unchanged_steps;
	};
	const Case cases[] = { { "punch", &Editor::set_punch_range, &VELMOR::Locations::auto_punch_location, 1 },
		               { "loop", &Editor::set_loop_range, &VELMOR::Locations::auto_loop_location, 0 } };
	for (Case const& c : cases) {
		const uint32_t depth = session->undo_depth ();
		(ed->*c.set) (timepos_t (sr), timepos_t (2 * sr), "set range");
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.what;
		/* the range it already has: a step for the punch range, which
		 * leaves the range as it is when undone; none for the loop */
		(ed->*c.set) (timepos_t (sr), timepos_t (2 * sr), "set range");
		EXPECT_EQ (depth + 1 + c.unchanged_steps, session->undo_depth ()) << c.what;
		VELMOR::Location* loc = (session->locations ()->*c.get) ();
		ASSERT_TRUE (loc) << c.what;
		if (c.unchanged_steps) {
			session->undo (1);
			EXPECT_EQ (depth + 1, session->undo_depth ()) << c.what;
			EXPECT_EQ (sr, loc->start ().samples ()) << c.what;
			EXPECT_EQ (2 * sr, loc->end ().samples ()) << c.what;
		}
		(ed->*c.set) (timepos_t (sr), timepos_t (3 * sr), "set range");
		EXPECT_EQ (depth + 2, session->undo_depth ()) << c.what;
		EXPECT_EQ (3 * sr, loc->end ().samples ()) << c.what;
		session->undo (1);
		EXPECT_EQ (2 * sr, loc->end ().samples ()) << c.what;
		/* a hidden range comes back into view when it is set */
		loc->set_hidden (true, this);
		(ed->*c.set) (timepos_t (sr), timepos_t (4 * sr), "set range");
		EXPECT_EQ (4 * sr, loc->end ().samples ()) << c.what;
		EXPECT_FALSE (loc->is_hidden ()) << c.what;
	}

	/* a jump backwards while rolling is followed at once */
	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0 && !session->locate_pending (); }));
	session->request_roll ();
	ASSERT_TRUE (wait_for ([sr] { return session->transport_sample () > 2 * sr; }, 10000));
	program_fixture::iterate_for (100);
	ed->super_rapid_screen_update ();
	EXPECT_GT (ed->playhead_cursor ()->current_sample (), sr);
	session->request_locate (sr / 4, false, VELMOR::MustRoll);
	ASSERT_TRUE (wait_for ([sr] { return session->transport_sample () < sr && session->transport_rolling () && !session->locate_pending (); }, 10000));
	ed->super_rapid_screen_update ();
	const samplepos_t shown = ed->playhead_cursor ()->current_sample ();
	EXPECT_LT (std::llabs ((long long) (shown - session->audible_sample ())), 4096) << shown;
	session->request_stop ();
	ASSERT_TRUE (wait_for ([] { return !session->transport_rolling (); }));
}


/* What a user meets first: a main window sized for the screen when nothing
 * was saved, a Track menu that adds tracks, and a location-marker ruler on
 * which the markers stand out. */
TEST_F (EditorTest, MainWindowMenusAndMarkerRuler)
{
	/* nothing saved in this fresh home: most of the monitor, not the
	 * natural size of the window's contents */
	Gtk::Window& win = app->main_window_ref ();
	Glib::RefPtr<Gdk::Screen> screen = win.get_screen ();
	ASSERT_TRUE (screen);
	Gdk::Rectangle mon;
	screen->get_monitor_geometry (std::max (0, screen->get_primary_monitor ()), mon);
	int dw = 0, dh = 0;
	win.get_default_size (dw, dh);
	EXPECT_GE (dw, mon.get_width () * 0.8) << dw << " of " << mon.get_width ();
	EXPECT_GE (dh, mon.get_height () * 0.8) << dh << " of " << mon.get_height ();
	EXPECT_LE (dw, mon.get_width ());
	EXPECT_LE (dh, mon.get_height ());

	/* the menu bar's Track menu holds the command that adds tracks */
	Gtk::MenuItem* track_menu = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/TrackMenu"));
	ASSERT_TRUE (track_menu);
	Gtk::Label* label = dynamic_cast<Gtk::Label*> (track_menu->get_child ());
	ASSERT_TRUE (label);
	EXPECT_EQ (std::string ("Track"), label->get_text ().raw ());
	Gtk::MenuItem* add = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/TrackMenu/AddTrackBus"));
	ASSERT_TRUE (add);
	add->activate ();
	AddRouteDialog* dialog = nullptr;
	EXPECT_TRUE (wait_for ([&dialog] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if ((dialog = dynamic_cast<AddRouteDialog*> (w)) && dialog->get_visible ()) {
				return true;
			}
		}
		dialog = nullptr;
		return false;
	}));
	if (dialog) {
		dialog->hide ();
	}

	/* the marker ruler is a dark band, not a bar in the markers' own colour */
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	Gtk::Allocation a = canvas->get_allocation ();
	Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::render (*canvas, a.get_width (), a.get_height ());
	const int row = (int) (editor ()->ruler_height () * 5 / 6);
	std::map<uint32_t, int> seen;
	for (int x = 0; x < a.get_width (); ++x) {
		++seen[editor_test::rgb_at (img, x, row)];
	}
	uint32_t bar = 0;
	int most = 0;
	for (auto const& s : seen) {
		if (s.second > most) {
			most = s.second;
			bar = s.first;
		}
	}
	auto luminance = [] (uint32_t rgb) {
		auto lin = [] (uint32_t c) {
			const double v = c / 255.0;
			return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
		};
		return 0.2126 * lin ((rgb >> 16) & 0xff) + 0.7152 * lin ((rgb >> 8) & 0xff) + 0.0722 * lin (rgb & 0xff);
	};
	const uint32_t marker = UIConfiguration::instance ().color ("location marker") >> 8;
	const double lm = luminance (marker), lb = luminance (bar);
	const double contrast = (std::max (lm, lb) + 0.05) / (std::min (lm, lb) + 0.05);
	EXPECT_GT (contrast, 3.0) << std::hex << "bar " << bar << " marker " << marker;
}

namespace {

/* The labels of a menu's items, "-" for a separator. */
std::vector<std::string>
labels_of (Gtk::Menu* menu)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : menu->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
		v.push_back (l ? l->get_text ().raw () : std::string ("-"));
	}
	return v;
}

} // namespace

namespace {

/* The menu-bar items under a menu, submenus searched too, with the action
 * each one stands for. */
void
items_under (Gtk::Menu* menu, std::vector<std::pair<Gtk::MenuItem*, Glib::RefPtr<Gtk::Action>>>& out)
{
	for (Gtk::Widget* w : menu->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (!mi || dynamic_cast<Gtk::SeparatorMenuItem*> (mi) || GTK_IS_TEAROFF_MENU_ITEM (mi->gobj ())) {
			continue;
		}
		GtkAction* a = gtk_activatable_get_related_action (GTK_ACTIVATABLE (mi->gobj ()));
		out.push_back ({ mi, a ? Glib::wrap (a, true) : Glib::RefPtr<Gtk::Action> () });
		if (mi->get_submenu ()) {
			items_under (mi->get_submenu (), out);
		}
	}
}

/* A click of the first button on a widget, as the X server delivers it. */
void
click_first_button (Gtk::Widget& w)
{
	ASSERT_TRUE (w.get_realized () && w.get_window ());
	/* a widget without a window of its own takes its clicks through an
	 * input window at its place */
	GdkWindow* win = w.get_window ()->gobj ();
	if (!w.get_has_window ()) {
		for (GList* c = gdk_window_get_children (win); c; c = c->next) {
			gpointer owner = nullptr;
			gdk_window_get_user_data (GDK_WINDOW (c->data), &owner);
			if (owner == w.gobj ()) {
				win = GDK_WINDOW (c->data);
			}
		}
	}
	test_support::click_middle (w, win);
}

} // namespace

/* The menu bar's Region menu: every item it shows runs a registered region
 * command, items follow the commands' sensitivity, and choosing an item
 * acts on the selected region. */
TEST_F (EditorTest, RegionMenuOfTheMenuBar)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = import_stereo ("regionmenu", 0.5, 0.25);
	ASSERT_TRUE (rtv);
	AudioRegionView* arv = nullptr;
	ASSERT_TRUE (wait_for ([&] { return (arv = ready_region_view (rtv)) != nullptr; }));
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	ed->get_selection ().clear ();
	program_fixture::iterate_for (50);

	Gtk::MenuItem* top = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/RegionMenu"));
	ASSERT_TRUE (top);
	ASSERT_TRUE (dynamic_cast<Gtk::Label*> (top->get_child ()));
	EXPECT_EQ ("Region", dynamic_cast<Gtk::Label*> (top->get_child ())->get_text ().raw ());
	EXPECT_EQ (top->get_parent (), ActionManager::get_widget ("/Main")) << "a menu of the menu bar itself";
	ASSERT_TRUE (top->get_submenu ());
	std::vector<std::pair<Gtk::MenuItem*, Glib::RefPtr<Gtk::Action>>> items;
	items_under (top->get_submenu (), items);

	Glib::RefPtr<Gtk::ActionGroup> region = ActionManager::get_action_group ("Region");
	Glib::RefPtr<Gtk::ActionGroup> titles = ActionManager::get_action_group ("EditorMenu");
	ASSERT_TRUE (region && titles);
	int commands = 0, submenus = 0;
	for (auto const& i : items) {
		if (!i.second) {
			/* the builder's filler of a menu without items, out of sight */
			EXPECT_FALSE (i.first->get_visible ());
			continue;
		}
		const std::string name = i.second->get_name ();
		if (!i.first->get_visible ()) {
			/* left out: a command not registered (yet) */
			EXPECT_FALSE (region->get_action (name)) << name;
			EXPECT_TRUE (ActionManager::actions_missing_in_menus ().count (name)) << name;
			continue;
		}
		if (i.first->get_submenu ()) {
			EXPECT_EQ (titles->get_action (name), i.second) << name;
			++submenus;
		} else {
			EXPECT_EQ (region->get_action (name), i.second) << name << " is not the region command";
			++commands;
		}
	}
	EXPECT_EQ (10, submenus);
	EXPECT_GE (commands, 60);

	auto item = [] (const char* path) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (std::string ("/ui/Main/RegionMenu/") + path));
		EXPECT_TRUE (mi && mi->get_visible ()) << path;
		return mi;
	};

	/* nothing to act on: the commands are greyed out, the submenus not */
	const char* greyed[] = { "RegionMenuGain/boost-region-gain", "RegionMenuGain/toggle-region-mute", "RegionMenuLayering/toggle-opaque-region",
		                 "RegionMenuTrim/trim-front", "remove-region" };
	for (const char* p : greyed) {
		ASSERT_TRUE (item (p));
		EXPECT_FALSE (item (p)->get_sensitive ()) << p;
	}
	EXPECT_TRUE (item ("RegionMenuGain")->get_sensitive ());
	/* a MIDI submenu for MIDI regions only: off again once nothing is selected */
	ed->get_selection ().set (arv);
	titles->get_action ("RegionMenuMIDI")->set_sensitive (true); /* as a MIDI region would leave it */
	ed->get_selection ().clear ();
	EXPECT_FALSE (item ("RegionMenuMIDI")->get_sensitive ());

	ed->get_selection ().set (arv);
	for (const char* p : greyed) {
		EXPECT_TRUE (item (p)->get_sensitive ()) << p;
	}
	EXPECT_FALSE (item ("RegionMenuMIDI")->get_sensitive ()) << "not for audio regions";

	/* choosing items acts on the selected region, each one undo step */
	struct Choice {
		const char* path;
		std::function<bool ()> done;
	};
	const double gain = ar->scale_amplitude ();
	const bool opaque = ar->opaque ();
	const Choice choices[] = {
		{ "RegionMenuGain/toggle-region-mute", [&] { return ar->muted (); } },
		{ "RegionMenuGain/boost-region-gain", [&] { return ar->scale_amplitude () > gain; } },
		{ "RegionMenuLayering/toggle-opaque-region", [&] { return ar->opaque () != opaque; } },
		{ "remove-region", [&] { return !rtv->playlist ()->region_by_id (ar->id ()); } },
	};
	for (Choice const& c : choices) {
		ed->get_selection ().set (arv);
		const uint32_t depth = session->undo_depth ();
		item (c.path)->activate ();
		EXPECT_TRUE (c.done ()) << c.path;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.path;
		session->undo (1);
		EXPECT_FALSE (c.done ()) << c.path << " undone";
		ASSERT_TRUE (wait_for ([&] { return (arv = ready_region_view (rtv)) != nullptr; }));
	}
	ed->get_selection ().clear ();
}

/* The buttons beside the marker bars add marks and ranges where they say,
 * each one undo step. */
TEST_F (EditorTest, MarkerBarButtonsAddMarks)
{
	Editor* ed = editor ();
	const samplepos_t sr = session->sample_rate ();
	ed->ruler_action (Editor::RulerArrangement)->set_active (true);
	ed->ruler_action (Editor::RulerMarker)->set_active (true);
	ed->ruler_action (Editor::RulerRange)->set_active (true);
	session->request_locate (sr / 2);
	ASSERT_TRUE (wait_for ([sr] { return session->audible_sample () == sr / 2 && !session->locate_pending (); }));
	/* the time selection as a range drag on a row makes it */
	std::vector<RouteTimeAxisView*> const made = editor_test::add_audio_rows (*session, true, 1, "Marks");
	ASSERT_EQ (1u, made.size ());
	ed->set_clicked_axisview (made.front ());
	ed->get_selection ().set (timepos_t (sr), timepos_t (2 * sr));
	program_fixture::iterate_for (100);

	struct Case {
		Editor::RulerRow row;
		const char* label;
		VELMOR::Location::Flags flags;
		samplepos_t start, end;
	};
	const Case cases[] = {
		{ Editor::RulerMarker, "Marker+", VELMOR::Location::IsMark, sr / 2, sr / 2 },
		{ Editor::RulerArrangement, "Section+", VELMOR::Location::Flags (VELMOR::Location::IsMark | VELMOR::Location::IsSection), sr / 2, sr / 2 },
		{ Editor::RulerRange, "Range+", VELMOR::Location::IsRangeMarker, sr, 2 * sr },
	};
	for (Case const& c : cases) {
		Gtk::Container* box = dynamic_cast<Gtk::Container*> (ed->ruler_label_box (c.row));
		ASSERT_TRUE (box) << c.label;
		VelmorWidgets::VelmorButton* button = nullptr;
		for (Gtk::Widget* w : box->get_children ()) {
			VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (w);
			if (b && b->get_text () == c.label) {
				button = b;
			}
		}
		ASSERT_TRUE (button) << c.label;
		ASSERT_TRUE (button->get_mapped ()) << c.label;
		EXPECT_TRUE (button->get_related_action ()) << c.label << " runs nothing";

		auto count = [&c] () {
			int n = 0;
			for (VELMOR::Location* l : session->locations ()->list ()) {
				n += l->flags () == c.flags && l->start ().samples () == c.start && l->end ().samples () == c.end;
			}
			return n;
		};
		const int before = count ();
		const uint32_t depth = session->undo_depth ();
		click_first_button (*button);
		EXPECT_EQ (before + 1, count ()) << c.label;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.label;
		session->undo (1);
		EXPECT_EQ (before, count ()) << c.label;
	}
	ed->get_selection ().clear ();
}

/* Right clicks on the timeline: a track's lane, a bus's lane, a time
 * selection and a region's fades each get their own menu, and the commands
 * in them act on what was clicked. */
TEST_F (EditorTest, ContextMenusOfLanesRangesAndFades)
{
	Editor* ed = editor ();
	const samplepos_t sr = session->sample_rate ();
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioBus, 1, "Menu Bus")));
	RouteTimeAxisView* rtv = import_stereo ("Menus", 0.5, 0.5);
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	ASSERT_TRUE (settle ());
	RouteTimeAxisView* bus = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && !r->is_track () && r->route ()->name ().compare (0, 8, "Menu Bus") == 0) {
			bus = r;
		}
	}
	ASSERT_TRUE (bus);

	/* the lanes: a bus has no region, range, edit or import commands */
	struct Lane {
		RouteTimeAxisView* row;
		std::vector<std::string> top;
		std::map<std::string, std::vector<std::string>> submenus;
	};
	const std::vector<std::string> nudges = { "Nudge Entire Track Later", "Nudge Track After Edit Point Later", "Nudge Entire Track Earlier",
		                                  "Nudge Track After Edit Point Earlier" };
	const Lane lanes[] = {
		{ rtv,
		  { "Play", "Select", "Edit", "-", "Insert Selected Region", "Insert Existing Media", "-", "Nudge", "-", "Freeze" },
		  { { "Play", { "Play from Edit Point", "Play from Start", "Play Region", "-", "Loop Region" } },
		    { "Select",
		      { "Select All in Track", "Select All Objects", "Invert Selection in Track", "Invert Selection", "-", "Set Range to Loop Range",
		        "Set Range to Punch Range", "Set Range to Selected Regions", "-", "Select All After Edit Point", "Select All Before Edit Point",
		        "Select All After Playhead", "Select All Before Playhead", "Select All Between Playhead and Edit Point",
		        "Select All Within Playhead and Edit Point", "Select Range Between Playhead and Edit Point" } },
		    { "Edit", { "Cut", "Copy", "Paste", "-", "Align", "Align Relative" } },
		    { "Nudge", nudges } } },
		{ bus,
		  { "Play", "Select", "-", "Nudge" },
		  { { "Play", { "Play from Edit Point", "Play from Start" } },
		    { "Select",
		      { "Select All in Track", "Select All Objects", "Invert Selection in Track", "Invert Selection", "-", "Select All After Edit Point",
		        "Select All Before Edit Point", "Select All After Playhead", "Select All Before Playhead" } },
		    { "Nudge", nudges } } },
	};
	for (Lane const& l : lanes) {
		SCOPED_TRACE (l.row->name ());
		Gtk::Menu* m = ed->build_track_context_menu (l.row);
		EXPECT_EQ ("VelmorContextMenu", m->get_name ());
		EXPECT_EQ (l.top, labels_of (m));
		for (auto const& sub : l.submenus) {
			Gtk::MenuItem* it = editor_test::menu_item_showing (m, sub.first);
			ASSERT_TRUE (it && it->get_submenu ()) << sub.first;
			EXPECT_EQ ("VelmorContextMenu", it->get_submenu ()->get_name ()) << sub.first;
			EXPECT_EQ (sub.second, labels_of (it->get_submenu ())) << sub.first;
		}
	}
	/* "Insert Selected Region" waits for one source picked in the list */
	EXPECT_FALSE (editor_test::menu_item_showing (ed->build_track_context_menu (rtv), "Insert Selected Region")->is_sensitive ());
	/* "Insert Existing Media" opens the import window on this track, set to
	 * put the files there */
	editor_test::menu_item_showing (ed->build_track_context_menu (rtv), "Insert Existing Media")->activate ();
	{
		SoundFileOmega* importer = nullptr;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (SoundFileOmega* o = dynamic_cast<SoundFileOmega*> (w)) {
				importer = o;
			}
		}
		ASSERT_TRUE (importer);
		EXPECT_EQ (Editing::ImportToTrack, importer->get_mode ());
		EXPECT_TRUE (ed->get_selection ().selected (rtv));
		importer->hide ();
	}
	auto lane_item = [ed, rtv] (std::string const& sub, std::string const& label) {
		Gtk::MenuItem* it = editor_test::menu_item_showing (ed->build_track_context_menu (rtv), sub);
		return it && it->get_submenu () ? editor_test::menu_item_showing (it->get_submenu (), label) : nullptr;
	};

	/* the Edit submenu: a copy pasted at the playhead (the edit point), the
	 * region aligned to it; each one undo step */
	const EditPoint ep = ed->edit_point ();
	ed->set_edit_point_preference (EditAtPlayhead);
	session->request_locate (3 * sr, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([ed, sr] { return ed->playhead_cursor ()->current_sample () == 3 * sr; }));
	{
		std::shared_ptr<VELMOR::Playlist> pl = rtv->track ()->playlist ();
		const uint32_t regions = pl->n_regions ();
		const samplepos_t at = arv->region ()->position_sample ();
		ed->get_selection ().set (arv);
		lane_item ("Edit", "Copy")->activate ();
		uint32_t d = session->undo_depth ();
		lane_item ("Edit", "Paste")->activate ();
		EXPECT_EQ (regions + 1, pl->n_regions ());
		EXPECT_EQ (d + 1, session->undo_depth ());
		EXPECT_TRUE (pl->top_region_at (timepos_t (3 * sr + 10))) << "pasted at the playhead";
		session->undo (1);
		EXPECT_EQ (regions, pl->n_regions ());
		ed->get_selection ().set (arv);
		d = session->undo_depth ();
		lane_item ("Edit", "Align")->activate ();
		EXPECT_EQ (3 * sr, arv->region ()->position_sample ()) << "its sync point (its start) at the playhead";
		EXPECT_EQ (d + 1, session->undo_depth ());
		session->undo (1);
		EXPECT_EQ (at, arv->region ()->position_sample ());
	}

	/* the Select submenu: the regions between the playhead and the edit
	 * point, by the time selection the range tool gives them */
	{
		const MouseMode mm = ed->current_mouse_mode ();
		ed->set_mouse_mode (MouseRange, true);
		ed->get_selection ().clear_regions ();
		ed->get_selection ().set (timepos_t ((samplepos_t) 0), timepos_t (4 * sr));
		ed->get_selection ().set (rtv);
		lane_item ("Select", "Select All Between Playhead and Edit Point")->activate ();
		EXPECT_TRUE (ed->get_selection ().selected (arv));
		ed->get_selection ().clear ();
		ed->set_mouse_mode (mm, true);
	}
	ed->set_edit_point_preference (ep);

	/* "Select All in Track" selects the lane's regions, and only those */
	ed->get_selection ().clear_regions ();
	Gtk::Menu* m = ed->build_track_context_menu (rtv);
	Gtk::MenuItem* select_all = editor_test::menu_item_showing (editor_test::menu_item_showing (m, "Select")->get_submenu (), "Select All in Track");
	ASSERT_TRUE (select_all);
	select_all->activate ();
	ASSERT_EQ (rtv->view ()->region_views ().size (), ed->get_selection ().regions.size ());
	EXPECT_TRUE (ed->get_selection ().selected (arv));

	/* where a right click finds a fade: at either edge, not in the middle */
	const double w = arv->width ();
	ASSERT_GT (w, 40);
	const std::pair<double, int> zones[] = { { 2, 1 }, { w / 2, 0 }, { w - 2, -1 }, { -5, 0 }, { w + 5, 0 } };
	for (auto const& z : zones) {
		EXPECT_EQ (z.second, Editor::fade_zone_at (*arv, z.first)) << z.first;
	}

	/* the fade-in menu: activate or deactivate, then the five shapes; each
	 * command is one undo step */
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	ASSERT_TRUE (ar->fade_in_active ());
	Gtk::Menu* fm = ed->build_fade_context_menu (arv, true);
	const std::vector<std::string> fade_items = { "Deactivate", "-", "Linear (for highly correlated material)", "Constant power", "Symmetric", "Slow", "Fast" };
	EXPECT_EQ (fade_items, labels_of (fm));
	/* each shape shows its curve */
	for (size_t k = 2; k < fade_items.size (); ++k) {
		Gtk::ImageMenuItem* im = dynamic_cast<Gtk::ImageMenuItem*> (editor_test::menu_item_showing (fm, fade_items[k]));
		ASSERT_TRUE (im) << fade_items[k];
		EXPECT_TRUE (im->get_image ()) << fade_items[k];
	}
	/* a linear fade-in rises to the top right corner, a fade-out falls from the top left */
	auto alpha_at = [] (Glib::RefPtr<Gdk::Pixbuf> pb, int x, int y) { return pb->get_pixels ()[y * pb->get_rowstride () + 4 * x + 3]; };
	Glib::RefPtr<Gdk::Pixbuf> rising = Editor::fade_shape_image (VELMOR::FadeLinear, true);
	Glib::RefPtr<Gdk::Pixbuf> falling = Editor::fade_shape_image (VELMOR::FadeLinear, false);
	const int iw = rising->get_width (), ih = rising->get_height ();
	EXPECT_GT (alpha_at (rising, iw - 2, 1), 100);
	EXPECT_LT (alpha_at (rising, 1, 1), 20);
	EXPECT_GT (alpha_at (falling, 1, 1), 100);
	EXPECT_LT (alpha_at (falling, iw - 2, 1), 20);
	EXPECT_GT (alpha_at (rising, 1, ih - 2), 100);
	const uint32_t depth = session->undo_depth ();
	editor_test::menu_item_showing (fm, "Deactivate")->activate ();
	EXPECT_FALSE (ar->fade_in_active ());
	EXPECT_TRUE (ar->fade_out_active ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("Activate", labels_of (ed->build_fade_context_menu (arv, true)).front ());
	editor_test::menu_item_showing (ed->build_fade_context_menu (arv, false), "Slow")->activate ();
	EXPECT_EQ (VELMOR::FadeSlow, ar->fade_out_shape ());
	EXPECT_EQ (depth + 2, session->undo_depth ());
	session->undo (2);
	EXPECT_TRUE (ar->fade_in_active ());
	EXPECT_NE (VELMOR::FadeSlow, ar->fade_out_shape ());

	/* the region menu: the region's commands under its name, then the
	 * track's items */
	ed->get_selection ().set (arv);
	{
		Gtk::Menu* rm = ed->build_region_context_menu (arv);
		const std::vector<std::string> top = labels_of (rm);
		ASSERT_GE (top.size (), 3u);
		EXPECT_EQ (ar->name (), top[0]);
		EXPECT_EQ ("-", top[1]);
		EXPECT_EQ ("Play", top[2]);
		EXPECT_TRUE (editor_test::menu_item_showing (rm, "Edit"));
		ed->set_clicked_routeview (rtv);
		ed->select_all_in_track (VELMOR::SelectionSet);
		if (ed->get_selection ().regions.size () > 1) {
			EXPECT_EQ ("Selected Regions", labels_of (ed->build_region_context_menu (arv)).front ());
		}
		ed->get_selection ().set (arv);
	}
	auto region_item = [ed, arv] (std::string const& label) {
		Gtk::Menu* rm = ed->build_region_context_menu (arv);
		std::vector<Gtk::Widget*> children = rm->get_children ();
		Gtk::MenuItem* first = children.empty () ? nullptr : dynamic_cast<Gtk::MenuItem*> (children.front ());
		return first && first->get_submenu () ? editor_test::menu_item_showing (first->get_submenu (), label) : nullptr;
	};

	/* the audio commands, greyed out for MIDI regions, are there to choose
	 * for an audio region */
	for (const char* audio_only : { "Loudness Analysis...", "Spectral Analysis...", "Strip Silence...", "Pitch Shift..." }) {
		Gtk::MenuItem* it = region_item (audio_only);
		ASSERT_TRUE (it) << audio_only;
		EXPECT_TRUE (it->is_sensitive ()) << audio_only;
	}

	/* the region menu's switches: each one undo step, undone exactly */
	struct Switch {
		const char* label;
		bool (VELMOR::Region::*get) () const;
	};
	const Switch switches[] = { { "Mute", &VELMOR::Region::muted }, { "Lock", &VELMOR::Region::locked }, { "Opaque", &VELMOR::Region::opaque } };
	for (Switch const& sw : switches) {
		const bool was = ((*ar).*sw.get) ();
		const uint32_t d = session->undo_depth ();
		Gtk::MenuItem* it = region_item (sw.label);
		ASSERT_TRUE (it) << sw.label;
		it->activate ();
		EXPECT_NE (was, ((*ar).*sw.get) ()) << sw.label;
		EXPECT_EQ (d + 1, session->undo_depth ()) << sw.label;
		session->undo (1);
		EXPECT_EQ (was, ((*ar).*sw.get) ()) << sw.label;
	}

	/* raising and lowering only where the layers are not given by the
	 * regions' times; the main menu's "Layering" follows the same way */
	{
		const VELMOR::LayerModel model = VELMOR::Config->get_layer_model ();
		Glib::RefPtr<Gtk::Action> layering = ActionManager::get_action ("EditorMenu", "RegionMenuLayering", false);
		ASSERT_TRUE (layering);
		for (VELMOR::LayerModel m : { VELMOR::LaterHigher, VELMOR::Manual, VELMOR::LaterHigher }) {
			VELMOR::Config->set_layer_model (m);
			const bool on = m != VELMOR::LaterHigher;
			for (const char* label : { "Raise to Top", "Lower to Bottom" }) {
				Gtk::MenuItem* it = region_item (label);
				ASSERT_TRUE (it) << label;
				EXPECT_EQ (on, it->is_sensitive ()) << label << " in layer model " << m;
			}
			EXPECT_EQ (on, layering->get_sensitive ()) << "layer model " << m;
			EXPECT_TRUE (region_item ("Mute")->is_sensitive ());
		}
		VELMOR::Config->set_layer_model (model);
	}

	/* the range menu: what acts on the range, in this order ("Export Video
	 * Range..." only with a video); the range's context click is on its row */
	ed->set_clicked_axisview (rtv);
	ed->get_selection ().set (timepos_t (sr / 2), timepos_t (3 * sr / 2));
	Gtk::Menu* rm = ed->build_track_selection_context_menu ();
	{
		const std::vector<std::string> want = { "Play Range", "Loop Range", "-", "Zoom to Range", "-",
			                                    "Loudness Analysis", "Spectral Analysis", "Optimize Polarity", "-", "Loudness Assistant...", "-",
			                                    "Move Range Start to Previous Region Boundary", "Move Range Start to Next Region Boundary",
			                                    "Move Range End to Previous Region Boundary", "Move Range End to Next Region Boundary", "-",
			                                    "Separate", "-", "Select All in Range", "-",
			                                    "Set Loop from Selection", "Set Punch from Selection", "Set Session Start/End from Selection", "-",
			                                    "Add Range Markers", "-", "Crop Region to Range", "Duplicate Range", "-",
			                                    "Consolidate", "Consolidate (with processing)", "Bounce", "Bounce (with processing)", "Export Range..." };
		EXPECT_EQ (want, labels_of (rm));
	}
	/* its "Export Range..." exports the selection, and so does the Session menu's
	 * "Export Range" without a range marker; with no range at all it says so */
	{
		std::vector<std::string> titles;
		ed->dialog_answer = [&titles] (Gtk::Dialog& d) {
			titles.push_back (d.get_title ());
			return (int) Gtk::RESPONSE_CANCEL;
		};
		Glib::RefPtr<Gtk::Action> action = ActionManager::get_action ("Editor", "export-range");
		ASSERT_TRUE (action);
		action->activate ();
		ed->get_selection ().clear_time ();
		action->activate ();
		ed->dialog_answer = nullptr;
		ASSERT_EQ (2u, titles.size ());
		EXPECT_EQ ("Export Selection", titles[0]);
		EXPECT_EQ ("Export Range", titles[1]);
		ed->get_selection ().set (timepos_t (sr / 2), timepos_t (3 * sr / 2));
	}
	EXPECT_EQ ("VelmorContextMenu", rm->get_name ());
	const size_t before = session->locations ()->list ().size ();
	ASSERT_TRUE (editor_test::menu_item_showing (rm, "Add Range Markers"));
	editor_test::menu_item_showing (rm, "Add Range Markers")->activate ();
	ASSERT_EQ (before + 1, session->locations ()->list ().size ());
	bool found = false;
	for (VELMOR::Location* loc : session->locations ()->list ()) {
		if (loc->is_range_marker () && loc->start ().samples () == sr / 2 && loc->end ().samples () == 3 * sr / 2) {
			found = true;
		}
	}
	EXPECT_TRUE (found);
	editor_test::menu_item_showing (rm, "Set Session Start/End from Selection")->activate ();
	VELMOR::Location* range = session->locations ()->session_range_location ();
	ASSERT_TRUE (range);
	EXPECT_EQ (sr / 2, range->start ().samples ());
	EXPECT_EQ (3 * sr / 2, range->end ().samples ());

	/* "Select All in Range" takes the regions the range touches */
	ed->get_selection ().clear_regions ();
	ed->get_selection ().set (timepos_t (sr / 2), timepos_t (3 * sr / 2));
	editor_test::menu_item_showing (ed->build_track_selection_context_menu (), "Select All in Range")->activate ();
	EXPECT_TRUE (ed->get_selection ().selected (arv));
	ed->get_selection ().clear_time ();
	ed->get_selection ().clear_regions ();
}

/* The rulers show the session's marks when the session is handed over
 * after the editor drew without one (a session recovered from a crash
 * opens that way): the marks drawn then hold nothing. */
TEST_F (EditorTest, RulersShowTheSessionsMarksAfterARebinding)
{
	Editor* ed = editor ();
	VelmorCanvas::GtkCanvas* canvas = ed->get_canvas ();
	Gtk::Allocation a = canvas->get_allocation ();
	const uint32_t base = UIConfiguration::instance ().color ("ruler base") >> 8;
	/* pixels of the Min:Sec ruler's row that are not its background */
	auto ink = [&] () {
		Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::render (*canvas, a.get_width (), a.get_height ());
		int n = 0;
		const int rows = (int) (ed->ruler_height () / 3);
		for (int y = 1; y < rows - 1; ++y) {
			for (int x = 0; x < a.get_width (); ++x) {
				n += editor_test::rgb_at (img, x, y) != base;
			}
		}
		return n;
	};
	ASSERT_TRUE (settle ());
	const int with_session = ink ();
	EXPECT_GT (with_session, 100);

	ed->set_session (nullptr);
	program_fixture::iterate_for (100);
	ink ();
	ed->set_session (session);
	ASSERT_TRUE (settle ());
	program_fixture::iterate_for (100);
	EXPECT_GT (ink (), with_session / 2);
}

/* Bound to a session, the editor puts the transport where its saved
 * playhead stands, and the playhead stays there (the transport does not
 * pull it back to where it was), in view; a later locate is followed. The
 * binding changes nothing in the session: its loop and punch ranges keep
 * the names they were saved with, and it has nothing unsaved. */
TEST_F (EditorTest, BindingASessionLocatesToTheSavedPlayheadAndKeepsLoopAndPunchNames)
{
	Editor* ed = editor ();
	const samplepos_t sr = session->sample_rate ();
	VELMOR::Locations* locs = session->locations ();
	ed->set_loop_range (timepos_t (sr), timepos_t (2 * sr), "set loop");
	ed->set_punch_range (timepos_t (sr), timepos_t (3 * sr), "set punch");
	ASSERT_TRUE (locs->auto_loop_location () && locs->auto_punch_location ());
	locs->auto_loop_location ()->set_name ("cycle");
	locs->auto_punch_location ()->set_name ("drop in");

	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0 && !session->locate_pending (); }));
	ed->set_follow_playhead (true, false);
	ed->reset_x_origin (0);
	ASSERT_TRUE (settle ());
	/* the playhead far past the page, the transport still at the start */
	const samplepos_t saved = 10 * ed->current_page_samples () + sr / 3;
	ed->playhead_cursor ()->set_position (saved);
	app->save_state ("", false);

	ed->set_session (nullptr);
	program_fixture::iterate_for (100);
	ed->set_session (session);
	ASSERT_TRUE (wait_for ([saved] { return session->transport_sample () == saved && !session->locate_pending (); }))
	        << "the transport is at " << session->transport_sample ();
	ASSERT_TRUE (settle ());
	program_fixture::iterate_for (100);
	ed->super_rapid_screen_update ();
	EXPECT_EQ (saved, ed->playhead_cursor ()->current_sample ());
	EXPECT_FALSE (session->transport_rolling ());
	EXPECT_LE (ed->leftmost_sample (), saved);
	EXPECT_GT (ed->leftmost_sample () + ed->current_page_samples (), saved);
	EXPECT_FALSE (ed->pending_initial_locate ());
	EXPECT_EQ ("cycle", locs->auto_loop_location ()->name ());
	EXPECT_EQ ("drop in", locs->auto_punch_location ()->name ());
	EXPECT_FALSE (session->dirty ());

	/* a locate after that, off the page, brings the view with the playhead */
	const samplepos_t later = saved + 20 * ed->current_page_samples ();
	session->request_locate (later, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([later] { return session->transport_sample () == later && !session->locate_pending (); }));
	ASSERT_TRUE (wait_for ([ed, later] { return ed->playhead_cursor ()->current_sample () == later; }));
	ASSERT_TRUE (settle ());
	EXPECT_LE (ed->leftmost_sample (), later);
	EXPECT_GT (ed->leftmost_sample () + ed->current_page_samples (), later);

	ed->set_follow_playhead (false, false);
	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0 && !session->locate_pending (); }));
	locs->remove (locs->auto_loop_location ());
	locs->remove (locs->auto_punch_location ());
}

/* A locate moves the view as the screen update does while the playhead
 * runs: under a stationary playhead it comes to the middle of the page
 * whether or not it was in view, otherwise the page moves only when the
 * playhead left it. The session's locate handler is called as its signal
 * calls it, with the view put back first, so that the screen update that
 * may have come first does not hide what the handler does. */
TEST_F (EditorTest, ALocateMovesTheViewAsTheStationaryPlayheadSays)
{
	Editor* ed = editor ();
	ed->set_follow_playhead (true, false);
	ASSERT_TRUE (settle ());
	const samplecnt_t page = ed->current_page_samples ();
	ASSERT_GT (page, 0);
	const samplepos_t origin = 10 * page;
	const samplecnt_t spp = ed->samples_per_pixel ();
	struct Case {
		const char* what;
		bool stationary;
		samplepos_t to;
		samplepos_t left; /* -1: the page holds the playhead */
	};
	const Case cases[] = {
		{ "stationary, in view", true, origin + page / 4, origin + page / 4 - page / 2 },
		{ "stationary, off the page", true, origin + 5 * page, origin + 5 * page - page / 2 },
		{ "paging, in view", false, origin + page / 4, origin },
		{ "paging, off the page", false, origin + 5 * page, -1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_stationary_playhead (c.stationary);
		session->request_locate (c.to, false, VELMOR::MustStop);
		ASSERT_TRUE (wait_for ([&c, ed] { return session->transport_sample () == c.to && !session->locate_pending ()
		                                          && ed->playhead_cursor ()->current_sample () == c.to; }));
		ed->reset_x_origin (origin);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (origin, ed->leftmost_sample ());
		ed->located ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.to, ed->playhead_cursor ()->current_sample ());
		if (c.left >= 0) {
			/* (the centred origin falls on a whole pixel) */
			EXPECT_LE (std::llabs ((long long) (ed->leftmost_sample () - c.left)), (long long) spp) << ed->leftmost_sample ();
		} else {
			EXPECT_LE (ed->leftmost_sample (), c.to);
			EXPECT_GT (ed->leftmost_sample () + page, c.to);
		}
	}
	ed->set_stationary_playhead (false);
	ed->set_follow_playhead (false, false);
	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0 && !session->locate_pending (); }));
}

/* The session's word that the transport stands somewhere else brings a
 * following view there, centred, when it lies off the page; a view that does
 * not follow stays. */
TEST_F (EditorTest, APositionChangeCentresAFollowingViewOnIt)
{
	Editor* ed = editor ();
	ed->set_stationary_playhead (false);
	ASSERT_TRUE (settle ());
	const samplecnt_t page = ed->current_page_samples ();
	ASSERT_GT (page, 0);
	const samplecnt_t spp = ed->samples_per_pixel ();
	const samplepos_t at = 20 * page;
	/* the transport there already, so that its own screen updates leave the view alone */
	session->request_locate (at, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([ed, at] { return session->transport_sample () == at && !session->locate_pending ()
	                                          && ed->playhead_cursor ()->current_sample () == at; }));
	struct Case {
		const char* what;
		bool follow;
		samplepos_t origin;
		samplepos_t left;
	};
	const Case cases[] = {
		{ "following, off the page", true, 2 * page, at - page / 2 },
		{ "following, on the page", true, at - page / 4, at - page / 4 },
		{ "not following", false, 2 * page, 2 * page },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_follow_playhead (c.follow, false);
		ed->reset_x_origin (c.origin);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (c.origin, ed->leftmost_sample ());
		session->PositionChanged (at); /* EMIT SIGNAL */
		ASSERT_TRUE (settle ());
		EXPECT_EQ (at, ed->playhead_cursor ()->current_sample ());
		EXPECT_LE (std::llabs ((long long) (ed->leftmost_sample () - c.left)), (long long) spp) << ed->leftmost_sample ();
	}
	ed->set_follow_playhead (false, false);
	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0 && !session->locate_pending (); }));
}

/* A session let go before the locate that binding asked for arrived leaves
 * nothing of it behind: the next session's first locate is its own. */
TEST_F (EditorTest, ASessionLetGoBeforeItsFirstLocateLeavesNoLocatePending)
{
	Editor* ed = editor ();
	ed->set_session (nullptr);
	ed->set_session (session);
	ASSERT_TRUE (ed->pending_initial_locate ());
	ed->set_session (nullptr);
	EXPECT_FALSE (ed->pending_initial_locate ());
	ed->set_session (session);
	ASSERT_TRUE (wait_for ([ed] { return !ed->pending_initial_locate (); }));
	ASSERT_TRUE (settle ());
}

/* Embedding uses files where they are: a track per file, regions reading
 * the file itself (nothing copied into the session), and files at another
 * sample rate only as the user answers. */
TEST_F (EditorTest, EmbeddedFilesAreUsedInPlace)
{
	Editor* ed = editor ();
	const int sr = (int) session->sample_rate ();
	const std::string dir = Glib::build_filename (tmpdir, "outside");
	g_mkdir_with_parents (dir.c_str (), 0755);
	auto file = [&dir] (std::string const& name) { return Glib::build_filename (dir, name + ".wav"); };
	ASSERT_TRUE (editor_test::write_stereo_wav (file ("Embed1"), sr, 1.0, 0.5, 0.25));
	ASSERT_TRUE (editor_test::write_stereo_wav (file ("Embed2"), sr == 44100 ? 48000 : 44100, 1.0, 0.5, 0.25));
	ASSERT_TRUE (editor_test::write_stereo_wav (file ("Embed3"), sr, 1.0, 0.5, 0.25));
	Glib::file_set_contents (file ("Broken"), "not a sound file");

	auto embedded_rows = [] (std::string const& prefix) {
		std::vector<RouteTimeAxisView*> v;
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
			if (r && r->route ()->name ().compare (0, prefix.size (), prefix) == 0) {
				v.push_back (r);
			}
		}
		return v;
	};

	/* the second file has another rate: each answer, on a fresh try */
	struct Case {
		std::string prefix;
		int answer;
		size_t rows;
		int questions;
	};
	const Case cases[] = {
		{ "Skip", Editor::EmbedSkip, 2, 1 },
		{ "All", Editor::EmbedAll, 3, 1 },
		/* (the first file was embedded before the question came) */
		{ "Cancel", Editor::EmbedCancelAll, 1, 1 },
	};
	for (Case const& c : cases) {
		std::vector<std::string> paths;
		for (char const* n : { "Embed1", "Embed2", "Embed3" }) {
			const std::string p = file (c.prefix + n);
			ASSERT_EQ (0, std::rename (file (n).c_str (), p.c_str ()));
			paths.push_back (p);
		}
		int asked = 0;
		GdkWindow* const cwin = ed->get_canvas ()->get_window ()->gobj ();
		GdkCursor* const before_embed = gdk_window_get_cursor (cwin);
		ed->embed_rate_answer = [&asked, &c, ed, cwin] (std::string const&, bool several) {
			EXPECT_TRUE (several);
			/* the files are being opened: the canvas shows it is busy */
			EXPECT_EQ (ed->cursors ().wait->gobj (), gdk_window_get_cursor (cwin));
			++asked;
			return c.answer;
		};
		ed->do_embed (paths, ImportAsTrack, nullptr, timepos_t ((samplepos_t) sr));
		EXPECT_EQ (before_embed, gdk_window_get_cursor (cwin)) << "the cursor from before the embed is back";
		EXPECT_TRUE (wait_for ([&] { return embedded_rows (c.prefix).size () == c.rows; })) << c.prefix;
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.rows, embedded_rows (c.prefix).size ()) << c.prefix;
		EXPECT_EQ (c.questions, asked) << c.prefix;
		for (size_t k = 0; k < paths.size (); ++k) {
			ASSERT_EQ (0, std::rename (paths[k].c_str (), file (std::string ("Embed") + std::to_string (k + 1)).c_str ()));
		}
	}
	ed->embed_rate_answer = nullptr;

	/* the regions read the files where they are */
	std::vector<RouteTimeAxisView*> rows = embedded_rows ("AllEmbed1");
	ASSERT_EQ (1u, rows.size ());
	AudioRegionView* arv = nullptr;
	ASSERT_TRUE (wait_for ([&arv, &rows] { return (arv = ready_region_view (rows.front ())) != nullptr; }, 10000));
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	ASSERT_EQ (2u, ar->n_channels ());
	EXPECT_TRUE (ar->external ());
	for (uint32_t n = 0; n < 2; ++n) {
		std::shared_ptr<VELMOR::FileSource> fs = std::dynamic_pointer_cast<VELMOR::FileSource> (ar->audio_source (n));
		ASSERT_TRUE (fs);
		EXPECT_EQ (file ("AllEmbed1"), fs->path ());
	}
	EXPECT_EQ (sr, ar->position_sample ());
	EXPECT_EQ (sr, ar->length_samples ());

	/* a file of another rate, played unconverted, has a name that says so */
	struct Named {
		char const* track;
		bool starred;
	} const named[] = { { "AllEmbed1", false }, { "AllEmbed2", true } };
	for (Named const& n : named) {
		std::vector<RouteTimeAxisView*> r = embedded_rows (n.track);
		ASSERT_EQ (1u, r.size ()) << n.track;
		AudioRegionView* v = nullptr;
		ASSERT_TRUE (wait_for ([&v, &r] { return (v = ready_region_view (r.front ())) != nullptr; }, 10000)) << n.track;
		EXPECT_EQ (n.starred, v->get_item_name ().compare (0, 1, "*") == 0) << n.track << ": " << v->get_item_name ();
		EXPECT_EQ (n.starred ? "*" + v->region ()->name () : v->region ()->name (), v->get_item_name ()) << n.track;
	}

	/* a file that is no sound file: nothing placed */
	const size_t before = ed->get_track_views ().size ();
	ed->do_embed (std::vector<std::string> (1, file ("Broken")), ImportAsTrack, nullptr, timepos_t ());
	ASSERT_TRUE (settle ());
	EXPECT_EQ (before, ed->get_track_views ().size ());

	/* into the region list only: no track */
	ed->do_embed (std::vector<std::string> (1, file ("Embed3")), ImportAsRegion, nullptr, timepos_t ());
	ASSERT_TRUE (settle ());
	program_fixture::iterate_for (100);
	EXPECT_EQ (before, ed->get_track_views ().size ());
}

/* A region's fade and trim handles: where each sits for a fade's length
 * at a zoom, when they show, and the look of an inactive fade. */
TEST_F (EditorTest, FadeHandlesAndInactiveFades)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = import_stereo ("Handles", 0.5, 0.5);
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	ASSERT_EQ (2 * session->sample_rate (), ar->length_samples ());
	const double m = (double) ar->length_samples ();

	struct Case {
		samplecnt_t spp;
		samplecnt_t fade_in;
		samplecnt_t fade_out;
		double in_x0;
		bool in_rect;
		double out_x1;
	};
	const Case cases[] = {
		/* a short fade: the handle at the 64-sample minimum, too narrow to draw */
		{ 16, 10, 64, 4, false, std::round (m / 16) - 4 },
		{ 10, 800, 1000, 80, true, std::round (m / 10) - 100 },
		{ 100, 4800, 1000, 48, true, std::round (m / 100) - 10 },
	};
	for (Case const& c : cases) {
		ed->temporal_zoom (c.spp);
		ASSERT_TRUE (settle ());
		ASSERT_DOUBLE_EQ ((double) c.spp, arv->get_samples_per_pixel ());
		ar->set_fade_in_length (c.fade_in);
		ar->set_fade_out_length (c.fade_out);
		program_fixture::iterate_for (50);
		EXPECT_NEAR (c.in_x0, arv->fade_in_handle_item ()->x0 (), 1e-9) << c.spp;
		EXPECT_NEAR (c.in_x0 + 10, arv->fade_in_handle_item ()->x1 (), 1e-9) << c.spp;
		EXPECT_EQ (0, arv->fade_in_trim_handle_item ()->x0 ());
		EXPECT_EQ (c.in_rect, arv->start_xfade_rect_item ()->visible ()) << c.spp;
		EXPECT_NEAR (c.out_x1, arv->fade_out_handle_item ()->x1 (), 1e-9) << c.spp;
		EXPECT_NEAR (c.out_x1 - 10, arv->fade_out_handle_item ()->x0 (), 1e-9) << c.spp;
		EXPECT_NEAR (std::round (m / c.spp) + 1, arv->fade_out_trim_handle_item ()->x1 (), 1e-9) << c.spp;
		/* the fade handles on top, the trim handles at the bottom */
		EXPECT_EQ (0, arv->fade_in_handle_item ()->y0 ());
		EXPECT_EQ (arv->height (), arv->fade_out_trim_handle_item ()->y1 ());
	}

	/* each drawn fade has its other half: falling across a fade-in from
	 * the top, rising across a fade-out to the top */
	{
		ASSERT_TRUE (arv->start_xfade_curve_item () && arv->end_xfade_curve_item ());
		/* the crossed curves: the start's out-curve, the end's in-curve */
		VelmorCanvas::Points const& in = arv->start_xfade_curve_item ()->out_curve ();
		VelmorCanvas::Points const& out = arv->end_xfade_curve_item ()->in_curve ();
		ASSERT_GE (in.size (), 2u);
		ASSERT_GE (out.size (), 2u);
		EXPECT_TRUE (arv->start_xfade_curve_item ()->visible ());
		/* and the regions' own: rising across the fade-in, falling across the fade-out */
		VelmorCanvas::Points const& own_in = arv->start_xfade_curve_item ()->in_curve ();
		VelmorCanvas::Points const& own_out = arv->end_xfade_curve_item ()->out_curve ();
		EXPECT_NEAR (arv->content_height (), own_in.front ().y, 1e-9);
		EXPECT_NEAR (1.0, own_in.back ().y, 1e-9);
		EXPECT_NEAR (1.0, own_out.front ().y, 1e-9);
		EXPECT_NEAR (arv->content_height (), own_out.back ().y, 1e-9);
		EXPECT_LT (in.front ().y, in.back ().y);
		EXPECT_GT (out.front ().y, out.back ().y);
		EXPECT_NEAR (1.0, in.front ().y, 1e-9);
		EXPECT_NEAR (arv->content_height (), in.back ().y, 1e-9);
		EXPECT_EQ (0, in.front ().x);
		EXPECT_NEAR (arv->width (), out.back ().x, 1e-9);
	}

	/* the handles show in the object tool, none in another */
	for (VelmorCanvas::Rectangle* r : { arv->fade_in_handle_item (), arv->fade_out_handle_item () }) {
		EXPECT_FALSE (r->visible ());
	}
	arv->entered (true);
	EXPECT_TRUE (arv->fade_in_handle_item ()->visible ());
	EXPECT_TRUE (arv->fade_out_handle_item ()->visible ());
	/* the fade-in is longer than the minimum: its edge can be trimmed */
	EXPECT_TRUE (arv->fade_in_trim_handle_item ()->visible ());
	arv->exited ();
	EXPECT_FALSE (arv->fade_in_handle_item ()->visible ());
	arv->entered (false);
	EXPECT_FALSE (arv->fade_in_handle_item ()->visible ());
	EXPECT_FALSE (arv->fade_in_trim_handle_item ()->visible ());
	/* a locked region keeps its fade handles but cannot be trimmed */
	ar->set_locked (true);
	arv->entered (true);
	EXPECT_TRUE (arv->fade_in_handle_item ()->visible ());
	EXPECT_FALSE (arv->fade_in_trim_handle_item ()->visible ());
	EXPECT_FALSE (arv->fade_out_trim_handle_item ()->visible ());
	arv->exited ();
	ar->set_locked (false);

	/* the handle under the pointer takes the region's colour while the grab
	 * tool is on; moved off it, or with another tool, it is inactive again */
	{
		const uint32_t inactive = UIConfiguration::instance ().color ("inactive fade handle");
		ASSERT_NE (inactive, arv->get_fill_color ()) << "the test needs the two to differ";
		ed->vertical_adjustment.set_value (0);
		ed->reset_x_origin (0);
		ASSERT_TRUE (settle ());
		arv->entered (true);
		auto move_to = [ed, arv] (VelmorCanvas::Duple const& w, GdkEventType type = GDK_MOTION_NOTIFY) {
			GdkEvent ev = {};
			ev.type = type;
			ev.motion.window = ed->get_canvas ()->get_window ()->gobj ();
			ev.motion.x = w.x;
			ev.motion.y = w.y;
			if (type == GDK_LEAVE_NOTIFY) {
				ev.crossing.window = ed->get_canvas ()->get_window ()->gobj ();
				ev.crossing.x = w.x;
				ev.crossing.y = w.y;
				ev.crossing.detail = GDK_NOTIFY_ANCESTOR;
			}
			/* as the canvas hands it to the region's group */
			arv->get_canvas_group ()->Event (&ev);
		};
		auto middle_of = [] (VelmorCanvas::Rectangle* r) {
			return r->item_to_window (VelmorCanvas::Duple ((r->x0 () + r->x1 ()) / 2, (r->y0 () + r->y1 ()) / 2), false);
		};
		struct HandleCase {
			char const* what;
			Editing::MouseMode mode;
			VelmorCanvas::Rectangle* lit;
		};
		const HandleCase hc[] = {
			{ "fade in", Editing::MouseObject, arv->fade_in_handle_item () },
			{ "fade out", Editing::MouseObject, arv->fade_out_handle_item () },
			{ "range tool", Editing::MouseRange, nullptr },
		};
		for (HandleCase const& c : hc) {
			SCOPED_TRACE (c.what);
			ed->set_mouse_mode (c.mode, true);
			VelmorCanvas::Rectangle* target = c.lit ? c.lit : arv->fade_in_handle_item ();
			move_to (middle_of (target));
			for (VelmorCanvas::Rectangle* r : { arv->fade_in_handle_item (), arv->fade_out_handle_item () }) {
				EXPECT_EQ (r == c.lit ? arv->get_fill_color () : inactive, r->fill_color ());
			}
		}
		ed->set_mouse_mode (Editing::MouseObject, true);
		move_to (middle_of (arv->fade_in_handle_item ()));
		ASSERT_EQ (arv->get_fill_color (), arv->fade_in_handle_item ()->fill_color ());
		move_to (arv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (arv->width () / 2, arv->height () / 2), false));
		EXPECT_EQ (inactive, arv->fade_in_handle_item ()->fill_color ()) << "moved onto the body";
		move_to (middle_of (arv->fade_in_handle_item ()));
		move_to (VelmorCanvas::Duple (0, 0), GDK_LEAVE_NOTIFY);
		EXPECT_EQ (inactive, arv->fade_in_handle_item ()->fill_color ()) << "left the region";
		arv->exited ();
	}

	/* an inactive fade fills its extent and keeps its curve; active again,
	 * the fill goes */
	ASSERT_TRUE (arv->end_xfade_curve_item ());
	ASSERT_TRUE (arv->end_xfade_curve_item ()->visible ());
	ar->set_fade_out_active (false);
	program_fixture::iterate_for (50);
	EXPECT_TRUE (arv->end_xfade_curve_item ()->visible ()) << "the inactive fade's curve";
	EXPECT_TRUE (arv->end_xfade_rect_item ()->visible ());
	EXPECT_TRUE (arv->end_xfade_rect_item ()->fill ());
	EXPECT_FALSE (arv->start_xfade_rect_item ()->fill ());
	EXPECT_EQ (UIConfiguration::instance ().color_mod ("inactive crossfade", "inactive crossfade"), arv->end_xfade_rect_item ()->fill_color ());
	ar->set_fade_out_active (true);
	program_fixture::iterate_for (50);
	EXPECT_FALSE (arv->end_xfade_rect_item ()->fill ());
}

/* Files dropped on the canvas: onto the track under the pointer, nothing
 * on a bus, new tracks below the last row, and embedded rather than copied
 * when the drop is not a plain copy and not only copying is set. */
TEST_F (EditorTest, FilesDroppedOnTracksBussesAndBelow)
{
	Editor* ed = editor ();
	const int sr = (int) session->sample_rate ();
	UIConfiguration& ui (UIConfiguration::instance ());
	ASSERT_TRUE (app->add_routes (request (VELMOR_UI::AddRouteRequest::AudioBus, 1, "Drop Bus")));
	RouteTimeAxisView* onto = import_stereo ("DropOnto", 0.5, 0.5);
	ASSERT_TRUE (onto);
	ASSERT_TRUE (settle ());
	RouteTimeAxisView* bus = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && !r->is_track () && r->route ()->name ().compare (0, 8, "Drop Bus") == 0) {
			bus = r;
		}
	}
	ASSERT_TRUE (bus);

	auto uri_of = [] (std::string const& path) {
		char* u = g_filename_to_uri (path.c_str (), nullptr, nullptr);
		std::string s (u ? u : "");
		g_free (u);
		return s;
	};
	auto window_y = [ed] (TimeAxisView* tv) { return tv->y_position () - ed->vertical_adjustment.get_value () + ed->ruler_height () + 5; };
	auto file = [] (std::string const& name) {
		const std::string p = Glib::build_filename (tmpdir, name + ".wav");
		editor_test::write_stereo_wav (p, session->sample_rate (), 0.5, 0.25, 0.25);
		return p;
	};

	/* on a bus: nothing at all */
	const size_t rows = ed->get_track_views ().size ();
	ed->drop_uris ({ uri_of (file ("OnBus")) }, 10, window_y (bus), true);
	program_fixture::iterate_for (300);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (rows, ed->get_track_views ().size ());

	/* on the track: a second region there, where it was dropped */
	ui.set_only_copy_imported_files (true);
	std::shared_ptr<VELMOR::Playlist> pl = onto->track ()->playlist ();
	const uint32_t before = pl->n_regions ();
	const double x = 3.0 * sr / ed->get_current_zoom () - ed->horizontal_adjustment.get_value ();
	ed->drop_uris ({ uri_of (file ("OnTrack")) }, x, window_y (onto), false);
	EXPECT_TRUE (wait_for ([&] { return pl->n_regions () == before + 1; }));
	EXPECT_EQ (rows, ed->get_track_views ().size ());
	bool placed = false;
	for (std::shared_ptr<VELMOR::Region> r : pl->region_list ()) {
		placed = placed || std::llabs ((long long) (r->position_sample () - 3 * sr)) <= ed->get_current_zoom ();
	}
	EXPECT_TRUE (placed);

	/* below the last row: a new track; not a plain copy and not only
	 * copying: the file is used where it is */
	ui.set_only_copy_imported_files (false);
	TimeAxisView* last = ed->get_track_views ().back ();
	const std::string below = file ("BelowRows");
	ed->drop_uris ({ uri_of (below) }, 10, window_y (last) + last->effective_height () + 20, false);
	RouteTimeAxisView* made = nullptr;
	EXPECT_TRUE (wait_for ([&made] { return (made = row_of ("BelowRows")) != nullptr; }));
	ui.set_only_copy_imported_files (true);
	ASSERT_TRUE (made);
	AudioRegionView* arv = nullptr;
	ASSERT_TRUE (wait_for ([&arv, made] { return (arv = ready_region_view (made)) != nullptr; }, 10000));
	std::shared_ptr<VELMOR::FileSource> fs = std::dynamic_pointer_cast<VELMOR::FileSource> (arv->audio_region ()->audio_source (0));
	ASSERT_TRUE (fs);
	EXPECT_EQ (below, fs->path ());
}

/* "Toggle Zoom State" goes back through the views zooms left, then forward;
 * the selection's own history undoes and redoes selection changes. */
TEST_F (EditorTest, ViewAndSelectionHistories)
{
	Editor* ed = editor ();
	ASSERT_TRUE (settle ());
	/* three views, A to B to C, by two zooms */
	ed->temporal_zoom (1000);
	ASSERT_TRUE (settle ());
	const samplecnt_t a = ed->get_current_zoom ();
	ed->temporal_zoom (500);
	ASSERT_TRUE (settle ());
	const samplecnt_t b = ed->get_current_zoom ();
	ed->temporal_zoom (250);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (250, ed->get_current_zoom ());
	ASSERT_NE (a, b);
	/* back while views are recorded: B, then A ... */
	auto toggle = [ed] () {
		ActionManager::get_action ("Editor", "toggle-zoom")->activate ();
		settle ();
		return ed->get_current_zoom ();
	};
	EXPECT_EQ (b, toggle ());
	EXPECT_EQ (a, toggle ());
	/* ... back to the start of the history, then forward */
	while (ed->visual_undo_depth () > 0) {
		ed->undo_visual_state ();
		settle ();
	}
	const samplecnt_t first = ed->get_current_zoom ();
	ed->redo_visual_state ();
	settle ();
	const samplecnt_t second = ed->get_current_zoom ();
	/* a single step: the toggle alternates */
	EXPECT_EQ (first, toggle ());
	EXPECT_EQ (second, toggle ());
	EXPECT_EQ (first, toggle ());

	/* selections */
	RouteTimeAxisView* rtv = import_stereo ("SelHistory", 0.5, 0.5);
	ASSERT_TRUE (rtv);
	AudioRegionView* const arv = region_view_once_ready (rtv);
	ASSERT_TRUE (arv);
	ed->get_selection ().clear ();
	ed->begin_selection_op_history ();
	Glib::RefPtr<Gtk::Action> undo = ActionManager::get_action ("Editor", "undo-last-selection-op");
	Glib::RefPtr<Gtk::Action> redo = ActionManager::get_action ("Editor", "redo-last-selection-op");
	ASSERT_TRUE (undo && redo);
	EXPECT_FALSE (undo->get_sensitive ());
	EXPECT_FALSE (redo->get_sensitive ());
	ed->set_clicked_routeview (rtv);
	ed->select_all_in_track (VELMOR::SelectionSet);
	ASSERT_TRUE (ed->get_selection ().selected (arv));
	EXPECT_EQ (2u, ed->selection_history_size ());
	EXPECT_TRUE (undo->get_sensitive ());
	undo->activate ();
	EXPECT_FALSE (ed->get_selection ().selected (arv));
	EXPECT_TRUE (redo->get_sensitive ());
	EXPECT_FALSE (undo->get_sensitive ());
	redo->activate ();
	EXPECT_TRUE (ed->get_selection ().selected (arv));
	EXPECT_FALSE (redo->get_sensitive ());

	/* nested operations record one selection */
	ed->begin_reversible_selection_op ("outer");
	ed->begin_reversible_selection_op ("inner");
	ed->get_selection ().clear_regions ();
	ed->commit_reversible_selection_op ();
	EXPECT_EQ (2u, ed->selection_history_size ());
	ed->commit_reversible_selection_op ();
	EXPECT_EQ (3u, ed->selection_history_size ());

	/* a new selection after two undos drops the undone ones */
	undo->activate ();
	undo->activate ();
	ed->set_clicked_routeview (rtv);
	ed->select_all_in_track (VELMOR::SelectionSet);
	EXPECT_EQ (2u, ed->selection_history_size ());
	EXPECT_FALSE (redo->get_sensitive ());
	ed->get_selection ().clear ();
}

/* A file the session already holds a source of is imported again only
 * when the user says so; a new file is imported without a question. */
TEST_F (EditorTest, ReimportingAFileAsksFirst)
{
	Editor* ed = editor ();
	int asked = 0;
	int answer = 2;
	ed->import_duplicate_answer = [&asked, &answer] (std::string const&, bool one_by_one) {
		EXPECT_TRUE (one_by_one);
		++asked;
		return answer;
	};
	RouteTimeAxisView* first = import_stereo ("Twice", 0.5, 0.5);
	ASSERT_TRUE (first);
	EXPECT_EQ (0, asked);
	const std::string path = Glib::build_filename (tmpdir, "Twice.wav");
	auto rows = [] () {
		int n = 0;
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			n += tv->name ().compare (0, 5, "Twice") == 0;
		}
		return n;
	};
	ASSERT_EQ (1, rows ());
	/* skipped */
	ed->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1, asked);
	EXPECT_EQ (1, rows ());
	/* imported again */
	answer = 1;
	ed->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
	EXPECT_TRUE (wait_for ([&rows] { return rows () == 2; }));
	EXPECT_EQ (2, asked);
	ed->import_duplicate_answer = nullptr;
}
