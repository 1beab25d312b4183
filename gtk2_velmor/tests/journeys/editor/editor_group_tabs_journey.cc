/* The editor's group tabs as a user meets them: three tracks, a drag down
 * the strip of tabs left of the row headers over the first two rows asks
 * for a group's name; "New" makes the group of those two, its tab is drawn
 * in the group's colour beside them, and Ctrl+S saves the group with them. */

#include <algorithm>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "editing/editor/editor.h"
#include "editing/lists/editor_group_tabs.h"
#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

} // namespace

TEST (Journeys, ADragAlongTheEditorsGroupTabsMakesAGroupThatIsSaved)
{
	JourneyHome home ("editor-group-tabs");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "bands"));
		ASSERT_TRUE (add_audio_tracks (u, 3));
		/* the strip of tabs, and where the second track's row ends on it */
		Area strip;
		int first_start = 0;
		int second_end = 0;
		ASSERT_TRUE (u.wait_until ("the group tabs beside three rows", [&] {
			return u.gui ([&] {
				Editor* e = editor ();
				if (!e || !e->group_tabs ()) {
					return false;
				}
				/* the rows laid out from the top of the first displayed one */
				first_start = second_end = 0;
				int tracks = 0;
				int y = 0;
				for (TimeAxisView* tv : e->get_track_views ()) {
					if (!tv->marked_for_display () || (tv->stripable () && tv->stripable ()->is_hidden ())) {
						continue;
					}
					RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
					if (rtv && rtv->is_track () && ++tracks == 1) {
						first_start = y;
					}
					y += (int) tv->effective_height ();
					second_end = tracks == 2 && second_end == 0 ? y : second_end;
				}
				strip = on_screen (GTK_WIDGET (e->group_tabs ()->gobj ()));
				return tracks == 3 && !strip.empty () && second_end > 0;
			});
		}, 10000));
		EXPECT_EQ (u.gui ([] { return editor ()->group_tabs ()->get_tooltip_text (); }), "Groups: click to (de)activate\nContext-click for other operations");
		const int x = strip.x + strip.width / 2;
		u.drag_points (Point { x, strip.y + first_start + 3 }, Point { x, strip.y + second_end - 3 });

		ASSERT_TRUE (name_the_new_group (u, "Pair"));
		ASSERT_TRUE (u.wait_until ("the group of the first two tracks", [&] { return u.gui ([] { return group_members ("Pair"); }) == "Audio 1,Audio 2"; }, 5000))
		        << "the group holds " << u.gui ([] { return group_members ("Pair"); });

		/* its tab is drawn beside the two rows, none beside the third */
		ASSERT_TRUE (u.wait_until ("one tab", [&] { return u.gui ([] { return editor ()->group_tabs ()->tabs ().size (); }) == 1u; }, 5000));
		auto pixel = [&u] (int px, int py) {
			GdkPixbuf* pb = u.grab (Area { px, py, 1, 1 });
			unsigned rgb = 0;
			if (pb) {
				const guchar* c = gdk_pixbuf_get_pixels (pb);
				rgb = (c[0] << 16) | (c[1] << 8) | c[2];
				g_object_unref (pb);
			}
			return rgb;
		};
		const int mid_pair = strip.y + (first_start + second_end) / 2;
		const int below = strip.y + second_end + 12;
		EXPECT_TRUE (u.wait_until ("the tab drawn beside the two rows, not beside the third", [&] { return pixel (x, mid_pair) != pixel (x, below); }, 5000));
		u.save_screen (home.path ("editor-group-tabs.png"));

		ASSERT_TRUE (save_with_the_keys (u, 5000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "bands" }, steps));
	const std::string saved = test_support::read_file (home.home () + "/bands/bands.praxel");
	EXPECT_TRUE (first_saved_group_is_a_pair (saved, "Pair"));
}
