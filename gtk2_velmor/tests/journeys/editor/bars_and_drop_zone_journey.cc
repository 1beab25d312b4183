/* Marks from the ruler bars and a band from below the rows, as a user does
 * them: an imported tone, the arrangement ruler shown from Editor > Rulers,
 * Ctrl+click on the arrangement bar starts a section and Ctrl+click on the
 * location markers' bar adds a mark, neither moving the playhead; a band
 * swept from the empty space below the last row up over the region selects
 * it, and Delete removes it. Ctrl+S: the saved session holds the section
 * and the mark, and the track's playlist no region. */

#include <glib/gstdio.h>

#include <regex>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/rectangle.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

/* GUI thread: where the drop zone below the rows is on the screen */
Area
drop_zone_area ()
{
	VelmorCanvas::Rectangle* z = program_editor ()->drop_zone_item ();
	if (!z) {
		return Area ();
	}
	VelmorCanvas::Rect const r = z->item_to_window (z->get ());
	const int w = editor_canvas ()->allocation.width;
	return on_screen (editor_canvas (), Area { 0, (int) r.y0, w, (int) std::min<double> (r.height (), 200) });
}

} // namespace

TEST (Journeys, MarksFromTheBarsAndABandFromBelowTheRows)
{
	JourneyHome home ("bars");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "bars"));
		ASSERT_TRUE (import_the_tone (u));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.menu ({ "Editor", "Rulers", "Arrangement" }));
		ASSERT_TRUE (u.wait_until ("the arrangement bar", [&] { return !u.gui ([] { return ruler_bar (Editor::RulerArrangement); }).empty (); }));
		const long long playhead = u.gui ([] { return (long long) program_editor ()->playhead_cursor ()->current_sample (); });

		/* Ctrl+click on the arrangement bar, then on the markers' bar */
		Area const arrangement = u.gui ([] { return ruler_bar (Editor::RulerArrangement); });
		u.click_point (arrangement.at (0.4, 0.5), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a section", [&] { return u.gui ([] { return marks (Marks::Sections); }) == 1; }, 5000));
		Area const markers = u.gui ([] { return ruler_bar (Editor::RulerMarker); });
		ASSERT_FALSE (markers.empty ());
		u.click_point (markers.at (0.6, 0.5), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a mark", [&] { return u.gui ([] { return marks (Marks::Plain); }) == 1; }, 5000));
		EXPECT_EQ (playhead, u.gui ([] { return (long long) program_editor ()->playhead_cursor ()->current_sample (); })) << "the playhead moved";

		/* a band from below the rows up over the region */
		Area const zone = u.gui ([] { return drop_zone_area (); });
		ASSERT_GT (zone.height, 20) << "no room below the rows";
		Point const on_region = u.gui ([] { return on_editor_row ("tone", 96000); });
		ASSERT_GE (on_region.y, 0);
		u.drag_points (Point { zone.x + 20, zone.y + zone.height / 2 }, Point { on_region.x, on_region.y - 5 });
		ASSERT_TRUE (u.wait_until ("the region selected", [&] { return u.gui ([] { return program_editor ()->get_selection ().regions.size (); }) == 1; }, 5000));
		ASSERT_TRUE (u.key ("Delete"));
		ASSERT_TRUE (u.wait_until ("the region gone", [&] {
			return u.gui ([] {
				RouteTimeAxisView* row = editor_row ("tone");
				return row && row->playlist () && row->playlist ()->n_regions () == 0;
			});
		}, 5000));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/bars-and-drop-zone.png"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "bars" }, steps));

	std::string const saved = test_support::read_file (home.home () + "/bars/bars.praxel");
	/* the first element of the saved session whose start tag begins with
	 * `open` and holds `with`, up to its end tag */
	auto element = [&saved] (std::string const& open, std::string const& with, std::string const& close) {
		for (size_t a = saved.find (open); a != std::string::npos; a = saved.find (open, a + 1)) {
			const size_t gt = saved.find ('>', a);
			if (gt == std::string::npos) {
				break;
			}
			if (saved.substr (a, gt - a).find (with) == std::string::npos) {
				continue;
			}
			if (saved[gt - 1] == '/') {
				/* one closed tag: nothing inside */
				return saved.substr (a, gt - a + 1);
			}
			const size_t b = saved.find (close, gt);
			return saved.substr (a, b == std::string::npos ? std::string::npos : b - a);
		}
		return std::string ();
	};
	std::string const locations = element ("<Locations", "", "</Locations>");
	ASSERT_FALSE (locations.empty ()) << "no locations saved";
	std::regex const loc ("<Location [^>]*flags=\"([^\"]*)\"");
	int sections = 0, plain = 0;
	for (std::sregex_iterator i (locations.begin (), locations.end (), loc), end; i != end; ++i) {
		std::string const flags = (*i)[1].str ();
		if (flags.find ("IsMark") == std::string::npos) {
			continue;
		}
		if (flags.find ("IsSection") != std::string::npos) {
			++sections;
		} else {
			++plain;
		}
	}
	EXPECT_EQ (1, sections);
	EXPECT_EQ (1, plain);
	std::string const playlist = element ("<Playlist ", "name=\"tone", "</Playlist>");
	ASSERT_FALSE (playlist.empty ()) << "no playlist of the track";
	EXPECT_EQ (std::string::npos, playlist.find ("<Region ")) << "the region is still in the playlist";
}
