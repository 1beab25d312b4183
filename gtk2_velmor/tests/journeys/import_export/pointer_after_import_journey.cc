/* After an import through the import window (its progress window opens
 * under the pointer), the edit actions that work at the pointer work at
 * once: with the pointer on the new region, "s" splits it there, and the
 * session saved with Ctrl+S holds the two parts. */

#include <algorithm>

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

struct Placed {
	long long start = 0;
	long long length = 0;
	Area area;
};

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

/* GUI thread: the regions of the first track, in time order, where they are on the screen */
std::vector<Placed>
regions ()
{
	std::vector<Placed> out;
	GtkWidget* canvas = editor () && editor ()->get_canvas () ? GTK_WIDGET (editor ()->get_canvas ()->gobj ()) : nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view () || !rtv->is_track ()) {
			continue;
		}
		for (RegionView* rv : rtv->view ()->region_views ()) {
			Placed p;
			p.start = rv->region ()->position ().samples ();
			p.length = rv->region ()->length ().samples ();
			VelmorCanvas::Rect const r = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Rect (0, 0, rv->width (), rv->height ()));
			p.area = on_screen (canvas, Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
			out.push_back (p);
		}
		break;
	}
	std::sort (out.begin (), out.end (), [] (Placed const& a, Placed const& b) { return a.start < b.start; });
	return out;
}

} // namespace

TEST (Journeys, APointerActionWorksRightAfterAnImport)
{
	JourneyHome home ("ptrimport");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session", [&] { return u.main_window_title ().compare (0, 3, "ptr") == 0; }));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the region", [&] { return u.gui ([] { return regions (); }).size () == 1; }));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the region across the timeline", [&] {
			std::vector<Placed> const r = u.gui ([] { return regions (); });
			return r.size () == 1 && r[0].area.width > 400;
		}));

		/* "s" with the pointer a third into the region */
		std::vector<Placed> r = u.gui ([] { return regions (); });
		Point const at = r[0].area.at (0.33, 0.5);
		u.move_pointer (Point { at.x - 1, at.y });
		u.move_pointer (at);
		ASSERT_TRUE (u.key ("s"));
		ASSERT_TRUE (u.wait_until ("two regions", [&] { return u.gui ([] { return regions (); }).size () == 2; }, 5000));
		r = u.gui ([] { return regions (); });
		EXPECT_EQ (0, r[0].start);
		EXPECT_EQ (r[0].start + r[0].length, r[1].start);
		EXPECT_NEAR ((double) r[0].length / (double) (r[0].length + r[1].length), 0.33, 0.05) << "not split at the pointer";

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("saved", [&] { return u.gui ([] { return !program_session ()->dirty (); }); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "ptrimport" }, steps));

	/* the saved playlists hold the two parts */
	std::string const saved = test_support::read_file (home.home () + "/ptrimport/ptrimport.praxel");
	size_t const from = saved.find ("<Playlists");
	size_t const to = saved.find ("</Playlists>");
	ASSERT_NE (from, std::string::npos);
	ASSERT_NE (to, std::string::npos);
	std::string const playlists = saved.substr (from, to - from);
	size_t regions_saved = 0;
	for (size_t at = playlists.find ("<Region "); at != std::string::npos; at = playlists.find ("<Region ", at + 1)) {
		++regions_saved;
	}
	EXPECT_EQ (regions_saved, 2u) << "the split is not in the saved session";
}
