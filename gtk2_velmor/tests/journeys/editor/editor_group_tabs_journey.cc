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

/* GUI thread: the first route group's members, by name */
std::string
members_of (std::string const& group)
{
	VELMOR::RouteGroup* g = program_session ()->route_group_by_name (group);
	if (!g) {
		return std::string ();
	}
	std::string names;
	for (auto const& r : *g->route_list ()) {
		names += (names.empty () ? "" : ",") + r->name ();
	}
	return names;
}

} // namespace

TEST (Journeys, ADragAlongTheEditorsGroupTabsMakesAGroupThatIsSaved)
{
	JourneyHome home ("editor-group-tabs");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session", [&] { return u.main_window_title ().compare (0, 5, "bands") == 0; }));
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

		std::string const dialog = "Track/bus Group";
		ASSERT_TRUE (u.wait_for_window (dialog));
		Look const name = Look::of<Gtk::Entry> ().in (dialog);
		ASSERT_TRUE (u.click (name));
		ASSERT_TRUE (u.key ("End", dialog));
		const int proposed = u.gui ([&] {
			GtkWidget* w = name.find ();
			return w ? (int) g_utf8_strlen (gtk_entry_get_text (GTK_ENTRY (w)), -1) : 0;
		});
		for (int i = 0; i < proposed; ++i) {
			ASSERT_TRUE (u.key ("BackSpace", dialog));
		}
		ASSERT_TRUE (u.type ("Pair", dialog));
		ASSERT_TRUE (u.click (Look::text ("New").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.wait_until ("the group of the first two tracks", [&] { return u.gui ([] { return members_of ("Pair"); }) == "Audio 1,Audio 2"; }, 5000))
		        << "the group holds " << u.gui ([] { return members_of ("Pair"); });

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

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session saved", [&] { return u.gui ([] { return !program_session ()->dirty (); }); }, 5000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "bands" }, steps));
	const std::string saved = test_support::read_file (home.home () + "/bands/bands.praxel");
	const size_t group = saved.find ("<RouteGroup ");
	ASSERT_NE (std::string::npos, group) << "the group is saved";
	const std::string node = saved.substr (group, saved.find ('>', group) - group);
	EXPECT_NE (std::string::npos, node.find ("name=\"Pair\"")) << node;
	const size_t routes = node.find ("routes=\"");
	ASSERT_NE (std::string::npos, routes) << node;
	const std::string ids = node.substr (routes + 8, node.find ('"', routes + 8) - routes - 8);
	EXPECT_EQ (1, std::count (ids.begin (), ids.end (), ' ')) << ids;
}
