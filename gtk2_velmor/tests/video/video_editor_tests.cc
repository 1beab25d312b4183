/* The editor's video monitor actions against a running monitor: the
 * program's editor and its video timeline, a session with a video from the
 * stand-in video server, and the python3 stand-in for the monitor program
 * ("quivara" first on $PATH), which logs every command it receives and
 * answers state queries as the monitor does. */

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/toggleaction.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <memory>
#include <string>
#include <vector>

#include "velmor/media/playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "canvas/container.h"
#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/markers/velmor_marker.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "velmor/session/location.h"
#include "widgets/tabbable.h"

#include "video/video_image_frame.h"
#include "video/video_monitor.h"
#include "video/video_timeline.h"

#include "../common/program_fixture.h"
#include "../editing/editor_test_util.h"
#include "video_suite.h"

using namespace video_test;
using std::string;

namespace {

bool
has_command (string const& c)
{
	const std::vector<string> v = lines_of (commands_file ());
	return std::find (v.begin (), v.end (), c) != v.end ();
}

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

Glib::RefPtr<Gtk::ToggleAction>
toggle (int what)
{
	return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (editor ()->video_monitor_action (what));
}

bool
options_sensitive (bool yn)
{
	for (int what = 1; what < Editor::VideoMonitorActions; ++what) {
		if (editor ()->video_monitor_action (what)->get_sensitive () != yn) {
			return false;
		}
	}
	return true;
}

Gtk::CheckMenuItem*
monitor_item ()
{
	Gtk::Menu* m = editor ()->build_ruler_context_menu (Temporal::timepos_t (Temporal::AudioTime), VideoBarItem);
	for (Gtk::MenuItem& i : m->items ()) {
		if (i.get_label () == "Video Monitor") {
			return dynamic_cast<Gtk::CheckMenuItem*> (&i);
		}
	}
	return nullptr;
}

bool
monitor_running ()
{
	VideoTimeLine* vtl = editor ()->video_timeline ();
	return vtl && vtl->video_monitor () && vtl->video_monitor ()->is_started ();
}

class VideoEditorTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-video-editor", tmpdir));
		write_monitor_stand_in (bin_dir_first_in_path (tmpdir), commands_file (), monitor_silent_file (tmpdir));
		unsetenv ("QVREMOTE");
		ASSERT_NO_FATAL_FAILURE (start_with_video_server ("praxel-video-editor-test"));
	}

	static void TearDownTestSuite ()
	{
		if (editor () && editor ()->video_timeline ()) {
			editor ()->video_timeline ()->close_video_monitor ();
			wait_for ([] { return !monitor_running (); }, 5000);
		}
		server.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}
};

/* A video makes the monitor available; switching it on from the video
 * ruler's menu starts the program and ungreys its options, which then show
 * what the monitor reports; the options and "Original Size" reach the
 * monitor; switching it off quits the program and greys them out again. */
TEST_F (VideoEditorTest, TheActionsStartDriveAndStopTheMonitor)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed);
	VideoTimeLine* vtl = ed->video_timeline ();
	ASSERT_TRUE (vtl);
	ASSERT_EQ (vtl, app->current_video_timeline ());
	ASSERT_TRUE (vtl->monitor_program_found ()) << "the stand-in passes the version check";
	EXPECT_FALSE (ed->video_monitor_action (0)->get_sensitive ()) << "no video yet";
	ASSERT_TRUE (monitor_item ());
	EXPECT_TRUE (monitor_item ()->get_sensitive ()) << "the program is there";

	ASSERT_TRUE (vtl->video_file_info ("clip.mov", true));
	EXPECT_TRUE (ed->video_monitor_action (0)->get_sensitive ());
	Glib::RefPtr<Gtk::Action> close = ActionManager::get_action ("Main", "CloseVideo", false);
	ASSERT_TRUE (close);
	EXPECT_TRUE (close->get_sensitive ()) << "a video to remove";
	EXPECT_TRUE (options_sensitive (false));

	/* on from the ruler's menu */
	EXPECT_FALSE (monitor_item ()->get_active ());
	monitor_item ()->activate ();
	ASSERT_TRUE (toggle (0)->get_active ());
	ASSERT_TRUE (monitor_running ());
	EXPECT_TRUE (options_sensitive (true));
	EXPECT_TRUE (monitor_item ()->get_active ());
	const string load = "load " + session->session_directory ().video_path () + "/clip.mov";
	/* (the stand-in can take seconds to start on a busy machine) */
	ASSERT_TRUE (wait_for ([&load] { return has_command (load); }, 30000));

	/* the monitor's answers: on top and letterboxed, not full screen */
	vtl->video_monitor ()->query_full_state (false);
	EXPECT_TRUE (wait_for ([] { return toggle (1)->get_active () && toggle (6)->get_active (); }, 10000));
	EXPECT_FALSE (toggle (5)->get_active ());

	/* the user's choices reach the monitor */
	::g_unlink (commands_file ().c_str ());
	toggle (1)->set_active (false);
	toggle (5)->set_active (true);
	ed->video_monitor_action (7)->activate ();
	EXPECT_TRUE (wait_for ([] { return has_command ("window ontop off") && has_command ("window zoom on") && has_command ("window resize 100%"); }, 10000));

	/* off: the program quits and the options grey out */
	::g_unlink (commands_file ().c_str ());
	toggle (0)->set_active (false);
	EXPECT_TRUE (wait_for ([vtl] { return vtl->video_monitor () == nullptr; }, 10000));
	EXPECT_TRUE (has_command ("quit"));
	iterate_for (100);
	EXPECT_FALSE (toggle (0)->get_active ());
	EXPECT_TRUE (options_sensitive (false));

	/* the other state, twice: on and off again, the options following */
	ed->toggle_quivara_proc (2);
	EXPECT_TRUE (toggle (0)->get_active ());
	EXPECT_TRUE (monitor_running ());
	EXPECT_TRUE (options_sensitive (true));
	ed->toggle_quivara_proc (2);
	EXPECT_FALSE (toggle (0)->get_active ());
	EXPECT_TRUE (options_sensitive (false));
	EXPECT_TRUE (wait_for ([vtl] { return vtl->video_monitor () == nullptr; }, 10000));

	/* no video: the monitor cannot be switched on, "Remove Video" greys out */
	vtl->close_session ();
	iterate_for (50);
	EXPECT_FALSE (ed->video_monitor_action (0)->get_sensitive ());
	EXPECT_FALSE (close->get_sensitive ());
}

/* The audio taken from a video comes in as a new track at the given
 * position, its region locked to the video when asked; the extracted file
 * is gone afterwards, and the session's pending state is written. */
TEST_F (VideoEditorTest, EmbeddedAudioFromAVideoBecomesATrack)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed);
	const int rate = (int) session->sample_rate ();
	const std::string pending = Glib::build_filename (session->path (), session->snap_name () + VELMOR::pending_suffix);
	for (bool lock : { true, false }) {
		SCOPED_TRACE (lock);
		const std::string path = tmpdir + (lock ? "/extracted-locked.wav" : "/extracted.wav");
		write_mono16_wav (path, rate, std::vector<int16_t> (rate / 2, 1000));
		::g_unlink (pending.c_str ());
		std::shared_ptr<VELMOR::RouteList> before = session->get_tracks ();
		const VELMOR::samplepos_t at = lock ? 2 * rate : 3 * rate;

		ed->embed_audio_from_video (path, at, lock);
		iterate_for (100);

		std::shared_ptr<VELMOR::RouteList> after = session->get_tracks ();
		ASSERT_EQ (before->size () + 1, after->size ());
		std::shared_ptr<VELMOR::Track> track;
		for (auto const& rt : *after) {
			if (std::find (before->begin (), before->end (), rt) == before->end ()) {
				track = std::dynamic_pointer_cast<VELMOR::Track> (rt);
			}
		}
		ASSERT_TRUE (track && track->playlist ());
		ASSERT_EQ (1u, track->playlist ()->region_list ().size ());
		std::shared_ptr<VELMOR::Region> r = track->playlist ()->region_list ().front ();
		EXPECT_EQ (at, r->position ().samples ());
		EXPECT_EQ (lock, r->video_locked ());
		EXPECT_FALSE (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) << "the extracted file is removed";
		EXPECT_TRUE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS));
	}
}

/* The video ruler lays thumbnails out in the editor's own container only
 * while it is shown; hiding it marks them to be made again and lays out
 * nothing. */
TEST_F (VideoEditorTest, TheVideoRulerShowsThumbnailsWhileItIsShown)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed);
	VideoTimeLine* vtl = ed->video_timeline ();
	ASSERT_TRUE (vtl);
	Glib::RefPtr<Gtk::ToggleAction> ruler = ed->ruler_action (Editor::RulerVideo);
	ASSERT_TRUE (ruler);
	ruler->set_active (false);
	iterate_for (100);

	ASSERT_TRUE (vtl->video_file_info ("clip.mov", true));
	ed->update_video_timeline (false);
	iterate_for (100);
	EXPECT_TRUE (vtl->frames ().empty ()) << "not while the ruler is hidden";

	ruler->set_active (true);
	ASSERT_TRUE (wait_for ([vtl] { return !vtl->frames ().empty (); }, 30000));
	const int height = (int) (Editor::timebar_height * ed->get_videotl_bar_height ());
	for (VideoImageFrame* f : vtl->frames ()) {
		ASSERT_TRUE (f->image ()->parent ());
		EXPECT_EQ ("videotl group", f->image ()->parent ()->name);
		EXPECT_EQ (height, f->height ());
		EXPECT_EQ ((int) (height * vtl->aspect_ratio ()), f->width ());
		EXPECT_EQ (std::round ((double) f->get_sample_position () / ed->get_current_zoom ()), f->get_unit_position ());
	}
	EXPECT_EQ (0, vtl->frames ().front ()->get_video_frame_number ()) << "the video starts at the session's start";

	/* hidden again: flushed, nothing laid out until it shows */
	ruler->set_active (false);
	iterate_for (100);
	EXPECT_TRUE (vtl->flush_pending ());
	ruler->set_active (true);
	ASSERT_TRUE (wait_for ([vtl] { return !vtl->flush_pending () && !vtl->frames ().empty (); }, 30000));

	vtl->close_session ();
	EXPECT_TRUE (vtl->frames ().empty ());
}

/* A change of the session's pull-up lays the video ruler out again (its
 * frames stand at the pulled timecode); a change of the timecode format
 * alone leaves it. */
TEST_F (VideoEditorTest, APullupChangeLaysTheVideoRulerOutAgain)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed);
	auto queued = [ed] { return (ed->pending_visual_change_record ().pending & EditingContext::VisualChange::VideoTimeline) != 0; };
	ASSERT_TRUE (wait_for ([&] { return !queued (); }, 5000));
	app->session_parameter_changed ("timecode-format");
	EXPECT_FALSE (queued ());
	app->session_parameter_changed ("video-pullup");
	EXPECT_TRUE (queued ());
	EXPECT_TRUE (wait_for ([&] { return !queued (); }, 5000)) << "and laid out";
}

/* the frames the monitor was told to seek to, in order */
std::vector<long>
seeks ()
{
	std::vector<long> v;
	for (string const& c : lines_of (commands_file ())) {
		if (c.compare (0, 5, "seek ") == 0) {
			v.push_back (std::stol (c.substr (5)));
		}
	}
	return v;
}

/* A drag that moves something on the timeline takes the monitor along: it
 * shows the frame at the grabbed marker, at the start of the dragged
 * region, at the trimmed edge; meanwhile the clocks (still ticking) leave
 * it there. With "preview-video-frame-on-drag" off no drag moves it. */
TEST_F (VideoEditorTest, DragsTakeTheMonitorAlong)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed);
	VideoTimeLine* vtl = ed->video_timeline ();
	ASSERT_TRUE (vtl);
	ASSERT_TRUE (vtl->video_file_info ("clip.mov", true));
	session->config.set_use_video_file_fps (true);
	session->config.set_videotimeline_pullup (false);
	vtl->set_video_offset (0);
	app->main_window_ref ().resize (1200, 800);
	app->show_tabbable (app->tabbable_by_name ("editor"));
	iterate_for (300);
	ASSERT_TRUE (editor_test::start_view (Editing::MouseObject));
	ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Picture", (int) session->sample_rate ()));
	RouteTimeAxisView* row = editor_test::row_of ("Picture");
	ASSERT_TRUE (row);
	ASSERT_TRUE (wait_for ([row] { return !row->playlist ()->region_list ().empty (); }, 5000));
	std::shared_ptr<VELMOR::Region> region = row->playlist ()->region_list ().front ();
	/* a second in: its start is not the playhead's frame */
	region->set_position (Temporal::timepos_t (session->sample_rate ()));
	RegionView* rv = nullptr;
	ASSERT_TRUE (wait_for ([&] { return (rv = row->view ()->find_view (region)) != nullptr; }, 5000));
	ASSERT_TRUE (editor_test::settle ());

	toggle (0)->set_active (true);
	ASSERT_TRUE (monitor_running ());
	const string load = "load " + session->session_directory ().video_path () + "/clip.mov";
	ASSERT_TRUE (wait_for ([&load] { return has_command (load); }, 30000));

	const float fps = (float) vtl->video_file_fps ();
	const float rate = (float) session->nominal_sample_rate ();
	ASSERT_GT (fps, 0.f);
	auto frame_at = [fps, rate] (VELMOR::samplepos_t s) { return (long) floorf (fps * (float) s / rate); };
	const VELMOR::samplecnt_t spp = ed->samples_per_pixel ();
	const VELMOR::samplepos_t sr = session->sample_rate ();

	int ticks = 0;
	sigc::connection counting = VELMOR_UI::Clock.connect ([&ticks] (Temporal::timepos_t) { ++ticks; });
	guint32 clock = 1000;
	auto press = [&clock] (VelmorCanvas::Duple const& w) { editor_test::canvas_button (GDK_BUTTON_PRESS, w, 1, 0, clock, 500); };
	auto move = [&clock] (VelmorCanvas::Duple const& from, VelmorCanvas::Duple const& to) {
		for (int i = 1; i <= 4; ++i) {
			editor_test::canvas_pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + (to.x - from.x) * i / 4.0, from.y + (to.y - from.y) * i / 4.0), 0, clock);
		}
	};
	auto release = [&clock] (VelmorCanvas::Duple const& w) { editor_test::canvas_pointer (GDK_BUTTON_RELEASE, w, 0, clock); };
	/* dragged by dx pixels: the frames seeked meanwhile, the last one after
	 * the clocks ticked twice more with the drag held */
	auto drag = [&] (VelmorCanvas::Duple const& from, double dx, long expect_last) {
		::g_unlink (commands_file ().c_str ());
		press (from);
		EXPECT_TRUE (ed->drags ()->active ());
		const VelmorCanvas::Duple to (from.x + dx, from.y);
		move (from, to);
		if (expect_last >= 0) {
			EXPECT_TRUE (ed->preview_video_drag_active ());
			EXPECT_TRUE (wait_for ([&] { return !seeks ().empty () && seeks ().back () == expect_last; }, 10000));
		}
		const int t = ticks;
		EXPECT_TRUE (wait_for ([&] { return ticks >= t + 2; }, 10000)) << "the clocks tick";
		iterate_for (50);
		std::vector<long> const held = seeks ();
		release (to);
		EXPECT_FALSE (ed->preview_video_drag_active ());
		/* the clocks take the monitor back to the playhead's frame */
		EXPECT_TRUE (wait_for ([&] { return seeks ().empty () || seeks ().back () == frame_at (session->audible_sample ()); }, 10000));
		return held;
	};

	/* a marker: the frame at it, then where it goes */
	VELMOR::Location* mark = new VELMOR::Location (*session, Temporal::timepos_t (2 * sr), Temporal::timepos_t (2 * sr), "on the picture", VELMOR::Location::IsMark);
	session->locations ()->add (mark);
	VelmorMarker* m = nullptr;
	ASSERT_TRUE (wait_for ([&m] {
		for (VelmorMarker* x : editor ()->location_markers ()) {
			if (x->name () == "on the picture") {
				m = x;
			}
		}
		return m != nullptr;
	}, 5000));
	{
		SCOPED_TRACE ("marker");
		const VelmorCanvas::Duple at = m->the_item ().item_to_window (VelmorCanvas::Duple (2, 6));
		std::vector<long> const s = drag (at, 50, frame_at (2 * sr + 50 * spp));
		ASSERT_FALSE (s.empty ());
		EXPECT_EQ (frame_at (2 * sr), s.front ()) << "the grab shows the marker's frame";
		EXPECT_EQ (frame_at (2 * sr + 50 * spp), s.back ()) << "the clocks left the monitor at the marker";
		EXPECT_EQ (2 * sr + 50 * spp, mark->start ().samples ());
	}

	/* a region moved along: the frame at its start */
	{
		SCOPED_TRACE ("region move");
		const VELMOR::samplepos_t p0 = region->position_sample ();
		const VelmorCanvas::Duple at = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (rv->width () * 0.5, rv->height () * 0.6));
		std::vector<long> const s = drag (at, 40, frame_at (p0 + 40 * spp));
		ASSERT_FALSE (s.empty ());
		EXPECT_EQ (frame_at (p0), s.front ());
		EXPECT_EQ (p0 + 40 * spp, region->position_sample ());
		ASSERT_TRUE (wait_for ([&] { return (rv = row->view ()->find_view (region)) != nullptr; }, 5000));
		ASSERT_TRUE (editor_test::settle ());
	}

	/* its end trimmed: the frame at the end */
	{
		SCOPED_TRACE ("trim");
		const VELMOR::samplepos_t e0 = region->position_sample () + region->length_samples ();
		const VelmorCanvas::Duple at = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (rv->width () * 0.99, rv->height () * 0.3));
		std::vector<long> const s = drag (at, -60, frame_at (e0 - 60 * spp));
		ASSERT_FALSE (s.empty ());
		EXPECT_EQ (frame_at (e0), s.front ());
		EXPECT_EQ (e0 - 60 * spp, region->position_sample () + region->length_samples ());
		ASSERT_TRUE (editor_test::settle ());
	}

	/* its fades dragged: the frame at the fade-in's end, at the fade-out's
	 * start; both follow the pointer's sample */
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (region);
	ASSERT_TRUE (ar);
	auto sample_under = [ed, spp] (VelmorCanvas::Duple const& w) {
		return (VELMOR::samplepos_t) std::round (w.x + ed->horizontal_adjustment.get_value ()) * spp;
	};
	{
		SCOPED_TRACE ("fade in");
		const VELMOR::samplepos_t p = ar->position_sample ();
		const VELMOR::samplecnt_t fi = ar->fade_in_length ();
		/* the handle stands at least a trim edge's width inside the region */
		const VelmorCanvas::Duple at = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (std::max (fi / (double) spp, 8.0), 3));
		const VELMOR::samplepos_t to = sample_under (VelmorCanvas::Duple (at.x + 30, at.y));
		std::vector<long> const s = drag (at, 30, frame_at (to));
		ASSERT_FALSE (s.empty ());
		EXPECT_EQ (frame_at (p + fi), s.front ()) << "the grab shows the fade-in's end";
		EXPECT_EQ (frame_at (to), s.back ());
		EXPECT_EQ (to - p, ar->fade_in_length ());
		ASSERT_TRUE (editor_test::settle ());
	}
	{
		SCOPED_TRACE ("fade out");
		const VELMOR::samplepos_t last = ar->position_sample () + ar->length_samples () - 1;
		const VELMOR::samplecnt_t fo = ar->fade_out_length ();
		const VelmorCanvas::Duple at = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (std::min (rv->width () - fo / (double) spp, rv->width () - 8.0), 3));
		const VELMOR::samplepos_t to = sample_under (VelmorCanvas::Duple (at.x - 30, at.y));
		std::vector<long> const s = drag (at, -30, frame_at (to));
		ASSERT_FALSE (s.empty ());
		EXPECT_EQ (frame_at (last - fo), s.front ()) << "the grab shows the fade-out's start";
		EXPECT_EQ (frame_at (to), s.back ());
		EXPECT_EQ (last - to, ar->fade_out_length ());
		ASSERT_TRUE (editor_test::settle ());
	}

	/* the option off: the drag leaves the monitor to the clocks */
	UIConfiguration::instance ().set_preview_video_frame_on_drag (false);
	{
		SCOPED_TRACE ("option off");
		const VelmorCanvas::Duple at = m->the_item ().item_to_window (VelmorCanvas::Duple (2, 6));
		const VELMOR::samplepos_t was = mark->start ().samples ();
		std::vector<long> const s = drag (at, 30, -1);
		EXPECT_EQ (was + 30 * spp, mark->start ().samples ());
		for (long f : s) {
			EXPECT_NE (frame_at (was), f);
			EXPECT_NE (frame_at (was + 30 * spp), f);
		}
	}
	UIConfiguration::instance ().set_preview_video_frame_on_drag (true);
	counting.disconnect ();

	toggle (0)->set_active (false);
	EXPECT_TRUE (wait_for ([vtl] { return vtl->video_monitor () == nullptr; }, 10000));
	session->locations ()->remove (mark);
	session->config.set_use_video_file_fps (false);
	session->config.set_videotimeline_pullup (true);
	vtl->close_session ();
}

} // namespace
