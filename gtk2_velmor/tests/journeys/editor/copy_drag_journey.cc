/* A region copied onto the track above with the copy modifier (Alt) held
 * through the drag, the pointer going up by one track's height: straight up,
 * then (the first copy undone) with a few pixels sideways, fewer than a copy
 * needs to start by sideways movement alone. Each time the copy lands on the
 * upper track, the original stays on its own, and the range and location
 * marker bars (the session's range on one, a mark on the other) look as
 * before the drag. The content tool's drags over the original then move and
 * copy nothing. The saved session holds one region on each track.
 * Then both regions, selected, are dragged down by the lower one to below
 * the last track: the lower one becomes a track of its own there, the
 * upper one lands on the lower track, and the saved session has it so. */

#include <cstdlib>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/media/region.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

/* GUI thread: how many regions a row shows (-1 without the row) */
int
regions_on (std::string const& row)
{
	RouteTimeAxisView* r = editor_row (row);
	return r && r->view () ? (int) r->view ()->region_views ().size () : -1;
}

/* GUI thread: where the one region of a row is on the screen */
Area
region_on (std::string const& row)
{
	RouteTimeAxisView* r = editor_row (row);
	if (!r || !r->view () || r->view ()->region_views ().size () != 1) {
		return Area ();
	}
	return region_view_area (r->view ()->region_views ().front ());
}

/* GUI thread: the position in samples of the one region of a row (-1 without) */
long long
region_position (std::string const& row)
{
	RouteTimeAxisView* r = editor_row (row);
	if (!r || !r->view () || r->view ()->region_views ().size () != 1) {
		return -1;
	}
	return (long long) r->view ()->region_views ().front ()->region ()->position_sample ();
}

/* the share of the pixels of two pictures of one area that differ by more
 * than a little in a channel (1 when the pictures cannot be compared) */
double
differing (GdkPixbuf* a, GdkPixbuf* b)
{
	if (!a || !b || gdk_pixbuf_get_width (a) != gdk_pixbuf_get_width (b) || gdk_pixbuf_get_height (a) != gdk_pixbuf_get_height (b)) {
		return 1;
	}
	int const w = gdk_pixbuf_get_width (a), h = gdk_pixbuf_get_height (a);
	int n = 0;
	for (int y = 0; y < h; ++y) {
		guchar const* pa = gdk_pixbuf_get_pixels (a) + y * gdk_pixbuf_get_rowstride (a);
		guchar const* pb = gdk_pixbuf_get_pixels (b) + y * gdk_pixbuf_get_rowstride (b);
		for (int x = 0; x < w * 3; x += 3) {
			if (std::abs (pa[x] - pb[x]) > 24 || std::abs (pa[x + 1] - pb[x + 1]) > 24 || std::abs (pa[x + 2] - pb[x + 2]) > 24) {
				++n;
			}
		}
	}
	return w > 0 && h > 0 ? n / (double) (w * h) : 1;
}

/* the number of regions in the saved playlist of the track `name` (-1
 * without such a playlist) */
int
saved_regions_of (std::string const& state, std::string const& name)
{
	std::string::size_type at = 0;
	while ((at = state.find ("<Playlist ", at)) != std::string::npos) {
		if (attribute_at (state, at, "name") == name) {
			std::string::size_type const head_end = state.find ('>', at);
			if (head_end == std::string::npos) {
				return -1;
			}
			if (state[head_end - 1] == '/') {
				return 0;
			}
			std::string::size_type const end = state.find ("</Playlist>", head_end);
			int n = 0;
			for (std::string::size_type r = state.find ("<Region ", head_end); r != std::string::npos && r < end; r = state.find ("<Region ", r + 1)) {
				++n;
			}
			return n;
		}
		++at;
	}
	return -1;
}

} // namespace

TEST (Journeys, ARegionAltDraggedStraightUpIsCopiedOntoTheTrackAbove)
{
	JourneyHome home ("copyup");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		std::string upper;
		ASSERT_TRUE (title_starts_with (u, "copyup"));
		/* an empty track, then the tone on a track of its own below it */
		ASSERT_TRUE (add_audio_track (u, upper));
		ASSERT_TRUE (import_the_tone (u));
		Area const frame = u.gui ([] { return region_on ("tone"); });
		ASSERT_FALSE (frame.empty ());
		int const row_height = u.gui ([&] { return (int) editor_row (upper)->current_height (); });
		ASSERT_GT (row_height, 20);

		Area const bars[] = { u.gui ([] { return ruler_bar (Editor::RulerRange); }), u.gui ([] { return ruler_bar (Editor::RulerMarker); }) };
		char const* const bar_names[] = { "range markers", "location markers" };
		ASSERT_FALSE (bars[1].empty ());
		/* a mark on the location markers' bar, by Ctrl+click */
		u.click_point (bars[1].at (0.6, 0.5), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a mark", [&] { return u.gui ([] { return marks (Marks::Plain); }) == 1; }, 5000));

		Point const body { frame.x + frame.width / 3, frame.y + frame.height * 7 / 10 };
		u.move_pointer (body);
		GdkPixbuf* before[2] = { u.grab (bars[0]), u.grab (bars[1]) };
		ASSERT_TRUE (before[0] && before[1]);
		for (Area const& b : bars) {
			ASSERT_GT (u.drawn_fraction (b), 0.005) << "nothing drawn on a marker bar before the drag";
		}

		struct {
			int sideways;
			char const* what;
		} const drags[] = {
			{ 0, "straight up" },
			{ 6, "up and 6 pixels to the right" },
		};
		for (auto const& d : drags) {
			SCOPED_TRACE (d.what);
			u.drag_points (body, Point { body.x + d.sideways, body.y - row_height }, 1, "<Alt>");
			ASSERT_TRUE (u.wait_until (std::string ("the copy on the upper track, dragged ") + d.what, [&] {
				return u.gui ([&] { return regions_on (upper); }) == 1;
			}, 5000));
			EXPECT_EQ (1, u.gui ([] { return regions_on ("tone"); })) << "the original stays on its track";
			for (int b = 0; b < 2; ++b) {
				GdkPixbuf* after = u.grab (bars[b]);
				EXPECT_LT (differing (before[b], after), 0.02) << "the " << bar_names[b] << " bar changed after the copy";
				if (after) {
					g_object_unref (after);
				}
			}
			if (&d != &drags[sizeof drags / sizeof drags[0] - 1]) {
				/* the copy undone before the next drag */
				ASSERT_TRUE (u.key ("<Control>z"));
				ASSERT_TRUE (u.wait_until ("the copy undone", [&] { return u.gui ([&] { return regions_on (upper); }) == 0; }, 5000));
			}
		}
		g_object_unref (before[0]);
		g_object_unref (before[1]);

		/* the content tool edits inside regions: the same drag over the
		 * original, and one sideways, move and copy nothing */
		long long const at = u.gui ([] { return region_position ("tone"); });
		ASSERT_GE (at, 0);
		ASSERT_TRUE (u.key ("e"));
		ASSERT_TRUE (u.wait_until ("the content tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseContent; }); }));
		u.drag_points (body, Point { body.x, body.y - row_height }, 1, "<Alt>");
		u.drag_points (body, Point { body.x + 80, body.y }, 1, "");
		ASSERT_TRUE (u.wait_until ("the tool's drags ended", [&] { return u.gui ([] { return !program_editor ()->drag_active (); }); }, 5000));
		EXPECT_EQ (1, u.gui ([&] { return regions_on (upper); })) << "the content tool copied the region";
		EXPECT_EQ (1, u.gui ([] { return regions_on ("tone"); }));
		EXPECT_EQ (at, u.gui ([] { return region_position ("tone"); })) << "the content tool moved the region";
		ASSERT_TRUE (u.key ("g"));
		ASSERT_TRUE (u.wait_until ("the grab tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseObject; }); }));

		ASSERT_TRUE (save_with_the_keys (u));
		std::string const state = test_support::read_file (home.home () + "/copyup/copyup.praxel");
		EXPECT_EQ (1, saved_regions_of (state, upper)) << "regions saved on " << upper;
		EXPECT_EQ (1, saved_regions_of (state, "tone")) << "regions saved on tone";

		/* both regions selected, the lower one dragged below the last track */
		Area const up_frame = u.gui ([&] { return region_on (upper); });
		Area const low_frame = u.gui ([] { return region_on ("tone"); });
		ASSERT_FALSE (up_frame.empty ());
		ASSERT_FALSE (low_frame.empty ());
		u.click_point (Point { up_frame.x + up_frame.width / 2, up_frame.y + up_frame.height * 7 / 10 });
		Point const low_body { low_frame.x + low_frame.width / 2, low_frame.y + low_frame.height * 7 / 10 };
		u.click_point (low_body, 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("both regions selected", [&] { return u.gui ([] { return program_editor ()->get_selection ().regions.size (); }) == 2; }, 5000));
		int const rows_before = u.gui ([] { return track_count (); });
		Point const below { low_body.x, low_frame.y + row_height + 30 };
		u.press_and_move (low_body, below);
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/regions-below-the-rows.png"));
		u.release_button ();
		ASSERT_TRUE (u.wait_until ("a new track below for the lower region", [&] { return u.gui ([] { return track_count (); }) == rows_before + 1; }, 10000));
		ASSERT_TRUE (u.wait_until ("the upper region on the lower track", [&] {
			return u.gui ([&] { return regions_on (upper) == 0 && regions_on ("tone") == 1; });
		}, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		std::string const moved = test_support::read_file (home.home () + "/copyup/copyup.praxel");
		EXPECT_EQ (0, saved_regions_of (moved, upper)) << "regions saved on " << upper;
		EXPECT_EQ (1, saved_regions_of (moved, "tone")) << "regions saved on tone";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "copyup" }, steps));
}
