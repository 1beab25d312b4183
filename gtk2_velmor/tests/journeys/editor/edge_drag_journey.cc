/* A region dragged along the editor canvas's left edge with the view at the
 * session's start: nothing can scroll there, so the region follows the
 * pointer down onto the second track as anywhere else on the canvas. The
 * saved session has the region in that track's playlist and none left in
 * the first one's. */

#include <regex>
#include <string>
#include <vector>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/drags/drag_manager.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

/* GUI thread: how many regions the playlist of the track `name` holds */
size_t
regions_on (std::string const& name)
{
	RouteTimeAxisView* row = editor_row (name);
	return row && row->playlist () ? row->playlist ()->region_list ().size () : 0;
}

/* the names of the saved playlists that hold a region */
std::vector<std::string>
playlists_with_regions (std::string const& saved)
{
	std::vector<std::string> out;
	std::regex const open ("<Playlist [^>]*name=\"([^\"]*)\"[^>]*>");
	for (std::sregex_iterator i (saved.begin (), saved.end (), open), end; i != end; ++i) {
		std::string const tag = i->str (0);
		if (tag[tag.size () - 2] == '/') {
			continue; /* empty */
		}
		size_t const from = i->position (0) + tag.size ();
		size_t const to = saved.find ("</Playlist>", from);
		if (saved.substr (from, to == std::string::npos ? std::string::npos : to - from).find ("<Region ") != std::string::npos) {
			out.push_back ((*i)[1].str ());
		}
	}
	return out;
}

} // namespace

TEST (Journeys, RegionDraggedAlongTheLeftEdgeFollowsThePointer)
{
	JourneyHome home ("edgedrag");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	std::string second;
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "edge"));
		ASSERT_TRUE (import_the_tone (u));
		ASSERT_TRUE (add_audio_track (u, second));
		ASSERT_TRUE (u.wait_until ("the second track's row", [&] { return u.gui ([&] { return editor_row (second) != nullptr; }); }));
		ASSERT_EQ (0, u.gui ([] { return (long long) program_editor ()->leftmost_sample (); })) << "the view is not at the session's start";

		/* the region's frame, its start at the canvas's left edge */
		Area const frame = u.gui ([] {
			RegionView* rv = editor_row ("tone")->view ()->region_views ().front ();
			VelmorCanvas::Rect const r = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Rect (0, 0, rv->width (), rv->height ()));
			return on_screen (editor_canvas (), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
		});
		Area const canvas = u.gui ([] { return on_screen (editor_canvas ()); });
		ASSERT_FALSE (frame.empty ());
		ASSERT_LE (frame.x, canvas.x + 1) << "the region does not start at the canvas's left edge";

		/* from just inside its body (clear of the trim edge) straight down
		 * onto the second track, within the canvas's edge zone all along */
		Point const from { canvas.x + 9, frame.y + frame.height * 7 / 10 };
		Point const to { canvas.x + 5, u.gui ([&] { return on_editor_row (second, 0); }).y };
		u.drag_points (from, to);
		ASSERT_TRUE (u.wait_until ("the region on the second track", [&] { return u.gui ([&] { return regions_on (second); }) == 1; }, 5000))
		        << "the region did not follow the pointer at the edge";
		EXPECT_EQ (0u, u.gui ([] { return regions_on ("tone"); }));
		EXPECT_FALSE (u.gui ([] { return program_editor ()->drags ()->autoscroll_active (); })) << "the canvas still scrolls after the release";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "edge" }, steps));

	std::string const saved = test_support::read_file (home.home () + "/edge/edge.praxel");
	ASSERT_FALSE (saved.empty ()) << "the session was not saved";
	/* (the steps ran in the program's process: the second track is the
	 * one playlist other than the first's that holds a region) */
	std::vector<std::string> const holding = playlists_with_regions (saved);
	ASSERT_EQ (1u, holding.size ()) << "not one playlist holds the region";
	EXPECT_NE ("tone", holding.front ()) << "the region stayed on the first track";
}
