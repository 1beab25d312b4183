/* Removing the selected tracks and busses after the question, and switching
 * routes active, on a session of the dummy backend. */

#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <gtest/gtest.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_suite.h"

using namespace Editing;

namespace {

// Drives the editor's removal and activation of routes against one real session that the tests
// share, so routes one test leaves behind are still there for the next and counts are taken
// relative to a fresh reading. Before a test runs, SetUp puts a hook in place of the editor's
// dialogs: it records the question in `asked` and returns `answer` as the user's reply. A test
// then adds rows, selects them, sets `answer`, calls the editor and checks both the recorded
// question and what the session still holds.
class EditorTracksTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-tracks", "praxel-tracks-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		program_fixture::iterate_for (300);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	std::vector<editor_test::Question> asked;
	// 0 declines and 1 confirms, matching the order of the buttons the removal question shows.
	// Googletest builds a new fixture object per test, so a test that sets nothing declines.
	int answer = 0;

	void SetUp () override
	{
		asked.clear ();
		editor ()->dialog_answer = [this] (Gtk::Dialog& d) {
			asked.push_back (editor_test::question_in (d));
			return answer;
		};
	}
	// The hook captures `this`, and the editor outlives the fixture object, so leaving it
	// installed would let a later dialog call into a destroyed test.
	void TearDown () override { editor ()->dialog_answer = nullptr; }

	std::vector<RouteTimeAxisView*> add (bool tracks, int n, std::string const& name) { return editor_test::add_audio_rows (*session, tracks, n, name); }
	void select (std::vector<RouteTimeAxisView*> const& rows) { editor_test::select_rows (rows); }
};

} // namespace

/* The question names what goes; "No" keeps it all, "Yes" removes exactly the
 * selected routes. */
TEST_F (EditorTracksTest, RemovalAsksAndRemovesWhatWasSelected)
{
	struct Case {
		int tracks, busses;
		std::string title;
		std::string question;
		bool playlists_line;
		std::string yes;
	};
	// The button says "it" only when one route goes in all: 2 tracks and 1 bus make three, hence
	// "them" although "bus" is singular. The playlists line is expected as soon as a track is
	// among them.
	const Case cases[] = {
		{ 1, 0, "Remove track", "Do you really want to remove 1 track?", true, "Yes, remove it." },
		{ 0, 2, "Remove busses", "Do you really want to remove 2 busses?", false, "Yes, remove them." },
		{ 2, 1, "Remove tracks and bus", "Do you really want to remove 2 tracks and 1 bus?", true, "Yes, remove them." },
	};
	int made = 0;
	for (Case const& k : cases) {
		SCOPED_TRACE (k.title);
		std::vector<RouteTimeAxisView*> rows = add (true, k.tracks, "T" + std::to_string (made));
		std::vector<RouteTimeAxisView*> busses = add (false, k.busses, "B" + std::to_string (made));
		++made;
		rows.insert (rows.end (), busses.begin (), busses.end ());
		// Names are copied now because the row views and routes are not to be used once the
		// removal has run; afterwards only the count of `rows` is read.
		std::vector<std::string> names;
		for (RouteTimeAxisView* r : rows) {
			names.push_back (r->route ()->name ());
		}
		// Read after the rows were added, so in the third case the removal must end at `before` -
		// 3.
		const size_t before = session->get_routes ()->size ();
		select (rows);
		asked.clear ();
		answer = 0;
		editor ()->_remove_tracks ();
		ASSERT_EQ (asked.size (), 1u);
		EXPECT_EQ (asked[0].title, k.title);
		// Position 0 means the prompt has to begin with the question, while the warnings below may
		// stand anywhere in it.
		EXPECT_EQ (asked[0].prompt.find (k.question), 0u) << asked[0].prompt;
		EXPECT_EQ (asked[0].prompt.find ("You may also lose the playlists") != std::string::npos, k.playlists_line);
		EXPECT_NE (asked[0].prompt.find ("This action cannot be undone, and the session file will be overwritten!"), std::string::npos);
		EXPECT_EQ (asked[0].buttons, (std::vector<std::string> { "No, do nothing.", k.yes }));
		EXPECT_EQ (session->get_routes ()->size (), before);

		answer = 1;
		editor ()->remove_tracks ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->get_routes ()->size () == before - rows.size (); }, 5000));
		for (std::string const& n : names) {
			EXPECT_FALSE (session->route_by_name (n)) << n;
		}
	}

	/* nothing selected: no question, nothing goes */
	asked.clear ();
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	const size_t before = session->get_routes ()->size ();
	editor ()->_remove_tracks ();
	EXPECT_TRUE (asked.empty ());
	EXPECT_EQ (session->get_routes ()->size (), before);
}

/* Saves asked for while the routes go (here by each route as it goes) are
 * held back and written once, after the last of them is gone. */
TEST_F (EditorTracksTest, SavesWaitForTheWholeRemoval)
{
	std::vector<RouteTimeAxisView*> rows = add (true, 2, "Sv");
	std::vector<std::string> names;
	for (RouteTimeAxisView* r : rows) {
		names.push_back (r->route ()->name ());
	}
	std::vector<bool> held_back;
	std::vector<size_t> left_at_save;
	// Looks the routes up by name, so the count needs no reference to a route that is going away.
	auto left = [&names] {
		return (size_t) std::count_if (names.begin (), names.end (), [] (std::string const& n) { return (bool) session->route_by_name (n); });
	};
	// Declared after the vectors its handlers write to, so it is destroyed before them.
	ZELT::ScopedConnectionList gone;
	for (RouteTimeAxisView* r : rows) {
		r->route ()->DropReferences.connect_same_thread (gone, [&held_back] {
			held_back.push_back (session->save_deferred ());
			// Written at once, this save would find a route still present and put a non-zero
			// count, or a second entry, into `left_at_save`.
			session->save_state ("");
		});
	}
	ZELT::ScopedConnection saved;
	session->StateSaved.connect_same_thread (saved, [&left_at_save, &left] (std::string) { left_at_save.push_back (left ()); });
	select (rows);
	answer = 1;
	editor ()->remove_tracks ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return left () == 0 && !left_at_save.empty (); }, 5000));
	// Lets a surplus second save arrive while the handler is still connected; without it the check
	// for exactly one save could pass too early.
	program_fixture::iterate_for (50);
	saved.disconnect ();
	EXPECT_EQ (held_back, (std::vector<bool> { true, true }));
	EXPECT_EQ (left_at_save, (std::vector<size_t> { 0 }));
	EXPECT_FALSE (session->save_deferred ());
}

/* Toggling active gives every selected route the opposite of the first one's state. */
TEST_F (EditorTracksTest, ToggleActiveFollowsTheFirstRow)
{
	std::vector<RouteTimeAxisView*> rows = add (true, 3, "Act");
	// Makes the states mixed: on, off, on. Flipping each route by itself would turn this one on,
	// whereas following the first row turns all three off, and the second call turns all three on.
	rows[1]->route ()->set_active (false, this);
	select (rows);
	editor ()->toggle_tracks_active ();
	for (RouteTimeAxisView* r : rows) {
		EXPECT_FALSE (r->route ()->active ()) << r->route ()->name ();
	}
	editor ()->toggle_tracks_active ();
	for (RouteTimeAxisView* r : rows) {
		EXPECT_TRUE (r->route ()->active ()) << r->route ()->name ();
	}
}
