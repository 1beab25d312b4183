/* The editor's canvas as a user sees it after opening an older session
 * whose saved ruler rows name only the range bar: the rows it does not name
 * come up as the editor starts them (timecode, bars and beats, tempo, time
 * signature and the marker bars; no minutes and seconds, samples or video),
 * the arrangement bar shown. On it: Track > Height steps the rows' height
 * (the toolbar holds no buttons for it); a loop range made from the range
 * bar's menu and played tints the whole height below the rows between its
 * ends; the wheel over the timecode ruler, with the zoom focus at the left
 * edge, zooms about the pointer. */

#include <cmath>
#include <regex>
#include <string>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/rectangle.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

/* GUI thread: which ruler rows are shown, one letter per row in stacking
 * order ('1' shown, '0' hidden) */
std::string
shown_rows ()
{
	std::string out;
	for (int r = 0; r < Editor::RulerCount; ++r) {
		out += program_editor ()->ruler_visible ((Editor::RulerRow) r) ? '1' : '0';
	}
	return out;
}

/* GUI thread: where the empty space below the rows is on the screen */
Area
below_the_rows ()
{
	VelmorCanvas::Rectangle* z = program_editor ()->drop_zone_item ();
	if (!z) {
		return Area ();
	}
	VelmorCanvas::Rect const r = z->item_to_window (z->get ());
	const int w = editor_canvas ()->allocation.width;
	return on_screen (editor_canvas (), Area { 0, (int) r.y0 + 2, w, (int) std::min<double> (r.height () - 4, 100) });
}

/* the mean colour of a column of pixels of the screen */
struct Mean {
	double r = 0, g = 0, b = 0;
};

Mean
mean_colour (User& u, Area const& a)
{
	Mean m;
	GdkPixbuf* pb = u.grab (a);
	if (!pb) {
		return m;
	}
	const int n = gdk_pixbuf_get_n_channels (pb);
	const int stride = gdk_pixbuf_get_rowstride (pb);
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	const int w = gdk_pixbuf_get_width (pb), h = gdk_pixbuf_get_height (pb);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			guchar const* p = px + y * stride + x * n;
			m.r += p[0];
			m.g += p[1];
			m.b += p[2];
		}
	}
	const double count = std::max (1, w * h);
	m.r /= count;
	m.g /= count;
	m.b /= count;
	g_object_unref (pb);
	return m;
}

double
difference (Mean const& a, Mean const& b)
{
	return std::fabs (a.r - b.r) + std::fabs (a.g - b.g) + std::fabs (a.b - b.b);
}

} // namespace

TEST (Journeys, AnOlderSessionsRulersTrackHeightButtonsLoopBandAndRulerWheel)
{
	JourneyHome home ("rulers");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const make = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "older"));
		ASSERT_TRUE (import_the_tone (u));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "older" }, make));

	/* as an older version wrote it: only the range bar named */
	std::string const file = home.home () + "/older/older.praxel";
	std::string saved = test_support::read_file (file);
	ASSERT_NE (std::string::npos, saved.find ("<Session")) << "the session was not saved";
	saved = std::regex_replace (saved, std::regex ("<RulerVisibility[^>]*/>"), "");
	std::string const node = "<RulerVisibility rangemarker=\"1\"/>";
	if (saved.find ("<Extra>") != std::string::npos) {
		saved.replace (saved.find ("<Extra>"), 7, "<Extra>" + node);
	} else {
		saved.replace (saved.rfind ("</Session>"), 10, "<Extra>" + node + "</Extra></Session>");
	}
	test_support::write_file (file, saved);
	ASSERT_EQ (saved, test_support::read_file (file));

	Steps const reopen = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "older"));
		ASSERT_TRUE (u.wait_until ("the track", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		/* minsec timecode samples bbt tempo meter range marker arrangement video */
		EXPECT_EQ ("0101111110", u.gui ([] { return shown_rows (); }));
		EXPECT_TRUE (u.shows (Look::text ("Bars:Beats").in_main_window ()));
		EXPECT_TRUE (u.shows (Look::text ("Tempo+").in_main_window ()));
		EXPECT_FALSE (u.shows (Look::text ("Mins:Secs").in_main_window ()));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/older-session-rulers.png");

		/* the rows' height, a step up and a step down: from the track menu,
		 * as the toolbar has no room for buttons of its own for it */
		EXPECT_FALSE (u.shows (Look::tooltip ("Expand Tracks").in_main_window ()));
		const int normal = u.gui ([] { return (int) editor_row ("tone")->current_height (); });
		/* the height menu is for the selected rows: the row's name in its
		 * header (the editor's strip of the track shows it too) */
		ASSERT_TRUE (u.click (Look::text ("tone").within (Look::named ("AudioTrackControlsBase*").in_main_window ())));
		ASSERT_TRUE (u.menu ({ "Track", "Height", "Expand Track Height" }));
		EXPECT_TRUE (u.wait_until ("a taller row", [&] { return u.gui ([] { return (int) editor_row ("tone")->current_height (); }) > normal; }, 5000));
		ASSERT_TRUE (u.menu ({ "Track", "Height", "Shrink Track Height" }));
		EXPECT_TRUE (u.wait_until ("the row back", [&] { return u.gui ([] { return (int) editor_row ("tone")->current_height (); }) == normal; }, 5000));

		/* a loop range from the range bar's menu, played */
		Area const bar = u.gui ([] { return ruler_bar (Editor::RulerRange); });
		ASSERT_FALSE (bar.empty ());
		u.click_point (Point { bar.x + 200, bar.y + bar.height / 2 }, 3);
		ASSERT_TRUE (u.popup_entry ({ "Add...", "Loop Range" }));
		ASSERT_TRUE (u.wait_until ("the loop range", [&] {
			return u.gui ([] { return program_session ()->locations ()->auto_loop_location () != nullptr; });
		}, 5000));
		ASSERT_TRUE (u.key ("l"));
		ASSERT_TRUE (u.wait_until ("the loop band", [&] { return u.gui ([] { return program_editor ()->loop_band ()->visible (); }); }, 5000));
		Area const below = u.gui ([] { return below_the_rows (); });
		ASSERT_GT (below.height, 10) << "no room below the rows";
		const int x0 = u.gui ([] { return timeline_x (program_session ()->locations ()->auto_loop_location ()->start_sample ()); });
		const int x1 = u.gui ([] { return timeline_x (program_session ()->locations ()->auto_loop_location ()->end_sample ()); });
		ASSERT_GT (x1 - x0, 20);
		Area const inside { x0 + 5, below.y, x1 - x0 - 10, below.height };
		Area const outside { x1 + 20, below.y, 20, below.height };
		/* the band is drawn at the canvas's next redraw, once it is shown;
		 * the window of the plug-in scan a start makes may still be over it */
		ASSERT_TRUE (the_plugin_scan_over (u));
		double shown = 0;
		EXPECT_TRUE (u.wait_until ("the loop band drawn below the rows", [&] {
			shown = difference (mean_colour (u, inside), mean_colour (u, outside));
			return shown > 10;
		}, 5000)) << "the loop band does not show below the rows: " << shown;
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/loop-band.png");
		ASSERT_TRUE (u.key ("space"));

		/* the wheel over the timecode ruler zooms about the pointer */
		Area const ruler = u.gui ([] { return ruler_bar (Editor::RulerTimecode); });
		ASSERT_FALSE (ruler.empty ());
		ASSERT_EQ (Editing::ZoomFocusLeft, u.gui ([] { return program_editor ()->zoom_focus (); }));
		Point const at { ruler.x + ruler.width / 2, ruler.y + ruler.height / 2 };
		u.move_pointer (at);
		const long long spp = u.gui ([] { return (long long) program_editor ()->samples_per_pixel (); });
		const long long under = u.gui ([&] { return (long long) program_editor ()->leftmost_sample (); }) + (long long) (at.x - u.gui ([] { return on_screen (editor_canvas ()); }).x) * spp;
		u.click_point (at, 4);
		ASSERT_TRUE (u.wait_until ("zoomed in", [&] { return u.gui ([] { return (long long) program_editor ()->samples_per_pixel (); }) < spp; }, 5000));
		const long long spp_in = u.gui ([] { return (long long) program_editor ()->samples_per_pixel (); });
		const long long under_now = u.gui ([&] { return (long long) program_editor ()->leftmost_sample (); }) + (long long) (at.x - u.gui ([] { return on_screen (editor_canvas ()); }).x) * spp_in;
		EXPECT_LE (std::llabs (under_now - under), 2 * spp) << "the time under the pointer moved";
		EXPECT_NE (0, u.gui ([] { return (long long) program_editor ()->leftmost_sample (); })) << "zoomed about the left edge";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/older" }, reopen));
}
