/* The editor's "Tracks & Busses" list reorders tracks by dragging their
 * names: a click on a track's name selects it, a press on it starts the
 * drag, and clicks on it open no rename box (the name column asks for Alt
 * before an edit); Alt and a click rename it in place. */

#include <algorithm>
#include <string>
#include <vector>

#include <gtkmm/entry.h>

#include "editor_steps.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "editing/editor/editor.h"
#include "editing/lists/editor_routes.h"

using namespace journey;

namespace {

/* GUI thread: the audio tracks' names in their order */
std::vector<std::string>
track_order ()
{
	std::vector<std::shared_ptr<VELMOR::Route>> routes;
	for (auto const& r : *program_session ()->get_routes ()) {
		if (r->name ().find ("Audio") == 0 || r->name () == "Bass") {
			routes.push_back (r);
		}
	}
	std::sort (routes.begin (), routes.end (), [] (std::shared_ptr<VELMOR::Route> const& a, std::shared_ptr<VELMOR::Route> const& b) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});
	std::vector<std::string> names;
	for (auto const& r : routes) {
		names.push_back (r->name ());
	}
	return names;
}

/* GUI thread: the name of the one track picked in the list ("" when not one) */
std::string
picked_in_the_list ()
{
	EditorRoutes* list = program_editor ()->routes_page ();
	if (!list) {
		return std::string ();
	}
	std::vector<Gtk::TreeModel::Path> rows = list->view ().get_selection ()->get_selected_rows ();
	if (rows.size () != 1) {
		return std::string ();
	}
	return (*list->store ()->get_iter (rows.front ()))[list->columns ().label_text];
}

/* GUI thread: where the list shows the name of the track `name` */
Area
name_cell (std::string const& name)
{
	EditorRoutes* list = program_editor ()->routes_page ();
	return list ? cell_of_row_named (list->view (), list->store (), list->columns ().label_text, name, 0) : Area ();
}

} // namespace

TEST (Journeys, TheTracksListReordersByDraggingANameAndRenamesWithAlt)
{
	JourneyHome home ("track-order");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "track-order"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (u.wait_until ("two tracks", [&] { return u.gui ([] { return track_order (); }) == std::vector<std::string> { "Audio 1", "Audio 2" }; }));

		/* the side pane shows the list of tracks and busses */
		ASSERT_TRUE (u.click (Look::text ("Right").in_main_window ()));
		Look const selector = Look::named ("tab button").in_main_window ().nth (0);
		ASSERT_TRUE (u.click (selector));
		ASSERT_TRUE (u.popup_entry ({ "Tracks & Busses" }));
		Look const list = Look::named ("EditGroupList").in_main_window ();
		ASSERT_TRUE (u.wait_for (list));
		Look const rename_box = Look::named ("RouteNameEditorEntry").in_main_window ();

		/* a click selects "Audio 2"; pressed again and dragged above
		 * "Audio 1", it moves there */
		Area second;
		ASSERT_TRUE (u.wait_until ("Audio 2 in the list", [&] { return !(second = u.gui ([] { return name_cell ("Audio 2"); })).empty (); }));
		u.click_point (second.at (0.3, 0.5));
		ASSERT_TRUE (u.wait_until ("Audio 2 picked in the list", [&] { return u.gui ([] { return picked_in_the_list () == "Audio 2"; }); }));
		Area const first = u.gui ([] { return name_cell ("Audio 1"); });
		ASSERT_FALSE (first.empty ());
		u.drag_points (second.at (0.3, 0.5), first.at (0.3, 0.1));
		EXPECT_TRUE (u.wait_until ("Audio 2 dragged above Audio 1", [&] {
			return u.gui ([] { return track_order (); }) == std::vector<std::string> { "Audio 2", "Audio 1" };
		}, 5000)) << "the list did not reorder the tracks";

		/* clicks on the picked track's name open no rename box */
		Area const moved = u.gui ([] { return name_cell ("Audio 2"); });
		ASSERT_FALSE (moved.empty ());
		u.click_point (moved.at (0.3, 0.5), 1, 2);
		EXPECT_FALSE (u.shows (rename_box)) << "a press on the picked track's name opened the rename box";

		/* Alt and a click rename in place */
		Area const audio1 = u.gui ([] { return name_cell ("Audio 1"); });
		ASSERT_FALSE (audio1.empty ());
		u.click_point (audio1.at (0.3, 0.5), 1, 1, "<Alt>");
		ASSERT_TRUE (u.wait_for (rename_box)) << "Alt and a click on a name opens no rename box";
		ASSERT_TRUE (u.type ("Bass\n"));
		EXPECT_TRUE (u.wait_until ("Audio 1 renamed", [&] { return u.gui ([] { return track_order (); }) == std::vector<std::string> { "Audio 2", "Bass" }; }, 5000));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "track-order" }, steps));
}
