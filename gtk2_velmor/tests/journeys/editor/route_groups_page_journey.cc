/* The side pane's "Track & Bus Groups" page as a user meets it: "+" opens
 * the new-group dialog, the group named there gets a row; a click on the
 * row's "M" cell stops the group sharing mute, a click on "Rel" stops its
 * relative gain; after Ctrl+S the session file holds the group with both
 * changes. */

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "editing/editor/editor.h"
#include "editing/lists/editor_route_groups.h"

using namespace journey;

namespace {

EditorRouteGroups*
groups_page ()
{
	Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ());
	return e ? e->route_groups_page () : nullptr;
}

/* GUI thread: where the cell of view column `column` in the row of the
 * group `name` is on the screen */
Area
group_cell (std::string const& name, int column)
{
	EditorRouteGroups* page = groups_page ();
	return page ? cell_of_row_named (page->view (), page->model (), page->columns ().group_name, name, column) : Area ();
}

VELMOR::RouteGroup*
group (std::string const& name)
{
	return program_session () ? program_session ()->route_group_by_name (name) : nullptr;
}

} // namespace

TEST (Journeys, TheGroupsPageMakesAGroupAndItsCellsChangeWhatTheGroupShares)
{
	JourneyHome home ("groups");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "band"));
		ASSERT_TRUE (add_audio_tracks (u, 2));

		/* the side pane on its groups page */
		ASSERT_TRUE (u.click (Look::text ("Right").in_main_window ()));
		Look const first = Look::named ("tab button").in_main_window ().nth (0);
		ASSERT_TRUE (u.click (first));
		ASSERT_TRUE (u.popup_entry ({ "Track & Bus Groups" }));
		ASSERT_TRUE (u.wait_for (Look::named ("EditGroupList").in_main_window ()));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/route-groups-empty.png");

		/* "+": the new-group dialog, a name, "New" */
		ASSERT_TRUE (u.click (Look::tooltip ("Add a new group").in_main_window ()));
		ASSERT_TRUE (u.wait_for_window ("Track/bus Group"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Track/bus Group"), "Drums"));
		ASSERT_TRUE (u.click (Look::text ("New").in ("Track/bus Group")));
		ASSERT_TRUE (u.wait_for_window_gone ("Track/bus Group"));
		ASSERT_TRUE (u.wait_until ("the group's row", [&] { return !u.gui ([] { return group_cell ("Drums", 6); }).empty (); }));
		ASSERT_TRUE (u.gui ([] { return group ("Drums") && group ("Drums")->is_mute () && group ("Drums")->is_relative (); }));

		/* "M" (view column 6) and "Rel" (5) */
		u.click_point (u.gui ([] { return group_cell ("Drums", 6); }).centre ());
		ASSERT_TRUE (u.wait_until ("mute no longer shared", [&] { return u.gui ([] { return !group ("Drums")->is_mute (); }); }));
		u.click_point (u.gui ([] { return group_cell ("Drums", 5); }).centre ());
		ASSERT_TRUE (u.wait_until ("gain no longer relative", [&] { return u.gui ([] { return !group ("Drums")->is_relative (); }); }));
		EXPECT_TRUE (u.gui ([] { return group ("Drums")->is_solo () && group ("Drums")->is_gain (); })) << "only what was clicked";
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/route-groups.png");

		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	std::string output;
	RunOptions options;
	options.output = &output;
	ASSERT_TRUE (run_program (home, { "-N", "band" }, steps, options));
	for (const char* complaint : { "Gtk-CRITICAL", "GLib-GObject-CRITICAL" }) {
		EXPECT_EQ (output.find (complaint), std::string::npos) << output.substr (output.find (complaint), 300);
	}

	std::string const xml = test_support::read_file (home.home () + "/band/band.praxel");
	ASSERT_FALSE (xml.empty ());
	std::string::size_type at = xml.find ("<RouteGroup ");
	while (at != std::string::npos && attribute_at (xml, at, "name") != "Drums") {
		at = xml.find ("<RouteGroup ", at + 1);
	}
	ASSERT_NE (std::string::npos, at) << "no group Drums in the file";
	EXPECT_EQ ("0", attribute_at (xml, at, "mute"));
	EXPECT_EQ ("0", attribute_at (xml, at, "relative"));
	EXPECT_EQ ("1", attribute_at (xml, at, "solo"));
}
