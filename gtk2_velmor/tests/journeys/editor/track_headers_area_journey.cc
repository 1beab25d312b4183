/* The row headers' column as a user works in it: a double click on its
 * empty part under the rows asks for a new track, and so does a context
 * click there; each new track starts selected alone; the two tracks picked with a click and a Ctrl+click, the
 * first one's lower edge dragged down makes both taller by the same
 * amount; a click on the empty part leaves no track selected. Read from
 * the saved session: the two tracks and their row heights. */

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/time_axis_view.h"

using namespace journey;

namespace {

char const* const dialog = "Add Track/Bus/VCA";

/* GUI thread: the row heights of the session's tracks, in order */
std::vector<int>
track_heights ()
{
	std::vector<int> h;
	Editor* e = program_editor ();
	std::shared_ptr<VELMOR::RouteList> const tracks = program_session ()->get_tracks ();
	for (auto const& r : *tracks) {
		RouteTimeAxisView* row = e ? e->rtav_from_route (r) : nullptr;
		h.push_back (row ? (int) row->current_height () : -1);
	}
	return h;
}

int
selected_rows ()
{
	Editor* e = program_editor ();
	return e ? (int) e->get_selection ().tracks.size () : -1;
}

/* GUI thread: the names of the selected rows */
std::vector<std::string>
selected_names ()
{
	std::vector<std::string> n;
	if (Editor* e = program_editor ()) {
		for (TimeAxisView* tv : e->get_selection ().tracks) {
			n.push_back (tv->name ());
		}
	}
	return n;
}

/* GUI thread: the name of the last track of the session */
std::string
last_track_name ()
{
	std::shared_ptr<VELMOR::RouteList> const tracks = program_session ()->get_tracks ();
	return tracks->empty () ? std::string () : tracks->back ()->name ();
}

/* the height the saved session keeps for the row of the route with `id` */
int
saved_height (std::string const& xml, std::string const& id)
{
	std::string const key = "<Object id=\"rtav " + id + "\"";
	std::string::size_type const at = xml.find (key);
	if (at == std::string::npos) {
		return -1;
	}
	std::string const h = attribute_at (xml, at, "height");
	return h.empty () ? -1 : std::stoi (h);
}

/* the ids of the saved session's tracks (the routes with a playlist) */
std::vector<std::string>
saved_track_ids (std::string const& xml)
{
	std::vector<std::string> ids;
	for (std::string::size_type at = xml.find ("<Route "); at != std::string::npos; at = xml.find ("<Route ", at + 1)) {
		std::string const playlist = attribute_at (xml, at, "audio-playlist");
		if (!playlist.empty ()) {
			ids.push_back (attribute_at (xml, at, "id"));
		}
	}
	return ids;
}

} // namespace

TEST (Journeys, TheEmptyHeaderAreaAddsTracksAndSelectedRowsResizeTogether)
{
	JourneyHome home ("heads");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "heads"));
		Look const empty_area = Look::named ("EditControlsBase").in_main_window ();

		/* a double click, then a context click, under the (no) rows */
		ASSERT_TRUE (u.click_at (empty_area, 0.5, 0.95, 1, 2));
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dialog)));
		ASSERT_TRUE (u.wait_until ("one track", [&] { return u.gui ([] { return track_count (); }) == 1; }));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.wait_until ("the new track selected", [&] {
			return u.gui ([] { return selected_names () == std::vector<std::string> { last_track_name () }; });
		}));
		ASSERT_TRUE (u.click_at (empty_area, 0.5, 0.95, 3));
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dialog)));
		ASSERT_TRUE (u.wait_until ("two tracks", [&] { return u.gui ([] { return track_count (); }) == 2; }));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.wait_until ("the second track selected alone", [&] {
			return u.gui ([] { return selected_names () == std::vector<std::string> { last_track_name () }; });
		}));

		/* both tracks picked */
		std::vector<std::string> names = u.gui ([] {
			std::vector<std::string> n;
			std::shared_ptr<VELMOR::RouteList> const tracks = program_session ()->get_tracks ();
			for (auto const& r : *tracks) {
				n.push_back (r->name ());
			}
			return n;
		});
		ASSERT_EQ (2u, names.size ());
		ASSERT_TRUE (u.click (track_row_name (names[0])));
		ASSERT_TRUE (u.click (track_row_name (names[1]), 1, 1, "<Control>"));
		ASSERT_TRUE (u.wait_until ("both tracks selected", [&] { return u.gui ([] { return selected_rows (); }) == 2; }));

		/* the first header's lower edge dragged down: both rows grow alike */
		std::vector<int> const before = u.gui ([] { return track_heights (); });
		ASSERT_EQ (before[0], before[1]);
		Look const first_header = Look::named ("AudioTrackControlsBase*").in_main_window ().nth (0);
		ASSERT_TRUE (u.drag (first_header, 0.5, 0.93, 0.5, 1.9));
		ASSERT_TRUE (u.wait_until ("both rows taller", [&] {
			std::vector<int> const h = u.gui ([] { return track_heights (); });
			return h[0] > before[0] + 20 && h[1] == h[0];
		}));

		/* a click on the empty part: nothing selected */
		ASSERT_TRUE (u.click_at (empty_area, 0.5, 0.95));
		ASSERT_TRUE (u.wait_until ("no track selected", [&] { return u.gui ([] { return selected_rows (); }) == 0; }));

		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "heads" }, steps));

	/* (the steps run in the program's process: what they saw is read back
	 * from what it saved) */
	std::string const xml = test_support::read_file (home.home () + "/heads/heads.praxel");
	std::vector<int> heights;
	for (std::string const& id : saved_track_ids (xml)) {
		heights.push_back (saved_height (xml, id));
	}
	ASSERT_EQ (2u, heights.size ());
	EXPECT_GT (heights[0], 0);
	EXPECT_EQ (heights[0], heights[1]) << "the second row as tall as the first";
}
