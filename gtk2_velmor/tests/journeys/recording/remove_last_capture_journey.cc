/* Takes as an engineer records them: a take, and a second from the same
 * place over its start; Editor > "Remove Last Capture" takes the second
 * away, and the first shows its name again at once (not only once the
 * session is opened again). Then, in the same run, another session opened
 * from the recent sessions: its first take is named ".1", counted in that
 * session, not on from the takes of the one before. */

#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include <gtkmm/treeview.h>

#include "canvas/text.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "editor_steps.h"

using namespace journey;

namespace {

/* GUI thread: the names of the regions on the session's tracks */
std::vector<std::string>
region_names ()
{
	std::vector<std::string> names;
	for (std::shared_ptr<VELMOR::Track> const& t : tracks_with_playlists ()) {
		for (auto const& r : t->playlist ()->region_list ()) {
			names.push_back (r->name ());
		}
	}
	return names;
}

/* a take of about `seconds` from the session's start with the transport's
 * buttons (the first on a new armed track), until `regions` regions are on
 * the tracks */
::testing::AssertionResult
take_from_the_start (User& u, bool first, double seconds, size_t regions)
{
	::testing::AssertionResult r = u.gui ([] {
		program_session ()->request_locate (0, false, VELMOR::MustStop);
		return true;
	}) ? u.wait_until ("the playhead at the start", [&] { return u.gui ([] { return program_session ()->transport_sample () == 0; }); })
	   : ::testing::AssertionFailure ();
	if (r) {
		r = first ? start_recording_with_the_buttons (u) : record_with_the_buttons (u);
	}
	if (r) {
		r = u.wait_until ("the take recorded", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > (long long) (seconds * 48000);
		}, 15000);
	}
	if (r) {
		r = u.click (Look::action ("Transport/Stop").in_main_window ());
	}
	if (r) {
		r = u.wait_until ("the take on its track", [&] { return u.gui ([] { return region_names ().size (); }) == regions; }, 10000);
	}
	return r;
}

/* GUI thread: whether the view of the region named `name` shows its name */
bool
name_shown (std::string const& name)
{
	for (std::shared_ptr<VELMOR::Track> const& t : tracks_with_playlists ()) {
		RouteTimeAxisView* row = editor_row (t->name ());
		if (!row || !row->view ()) {
			continue;
		}
		for (RegionView* rv : row->view ()->region_views ()) {
			if (rv->region ()->name () == name) {
				return rv->get_name_text_item () && rv->get_name_text_item ()->visible ();
			}
		}
	}
	return false;
}

} // namespace

TEST (Journeys, RemoveLastCaptureShowsTheTakeBelowNamedAndAnotherSessionCountsItsOwnTakes)
{
	JourneyHome home ("last-capture");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* the other session, new */
	Steps const other = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "other"));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "other" }, other));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "takes"));
		ASSERT_TRUE (take_from_the_start (u, true, 3.0, 1));
		std::string const first = u.gui ([] { return region_names (); }).front ();
		ASSERT_TRUE (u.wait_until ("the first take's name shown", [&] { return u.gui ([&] { return name_shown (first); }); }));
		/* the second take over the first one's start covers its name */
		ASSERT_TRUE (take_from_the_start (u, false, 1.5, 2));
		ASSERT_TRUE (u.wait_until ("the first take's name covered", [&] { return u.gui ([&] { return !name_shown (first); }); }));

		ASSERT_TRUE (u.menu ({ "Editor", "Remove Last Capture" }));
		if (u.wait_for_window ("Destroy last capture", 3000)) {
			ASSERT_TRUE (u.click (Look::text ("Yes, destroy it.").in ("Destroy last capture")));
			ASSERT_TRUE (u.wait_for_window_gone ("Destroy last capture"));
		}
		ASSERT_TRUE (u.wait_until ("the second take gone", [&] { return u.gui ([] { return region_names ().size (); }) == 1u; }, 5000));
		EXPECT_TRUE (u.wait_until ("the first take named again", [&] { return u.gui ([&] { return name_shown (first); }); }, 5000))
		    << "the take below shows no name";
		u.save_screen (home.path ("after-remove.png"));
		ASSERT_TRUE (save_with_the_keys (u));

		/* the other session, from the recent sessions, and a take there */
		ASSERT_TRUE (u.menu ({ "Session", "Recent..." }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions", 30000));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Recent Sessions"), "other", 2));
		ASSERT_TRUE (title_starts_with (u, "other"));
		ASSERT_TRUE (take_from_the_start (u, true, 1.5, 1));
		std::string const there = u.gui ([] { return region_names (); }).front ();
		EXPECT_EQ (".1", there.substr (there.size () >= 2 ? there.size () - 2 : 0)) << "the take is named " << there;
		EXPECT_EQ (first, there) << "the same track and file name, counted from 1 in this session";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "takes" }, steps));
}
