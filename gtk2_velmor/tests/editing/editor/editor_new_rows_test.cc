/* The rows of tracks, busses and VCAs added to an open session: which of
 * them start selected. A session's first tracks select only the first of
 * them, tracks added beside others select them all, busses count as tracks
 * and VCAs are never selected. The master bus has a row of its own, never
 * selected with new rows, and takes the editor mixer strip of a route that
 * goes. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/toggleaction.h>

#include <gtest/gtest.h>

#include "zedor2ezu/actions.h"

#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/backend/audioengine.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_routes.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/time_axis_view.h"
#include "mixer/window/mixer_strip.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

class EditorNewRowsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-newrows", "praxel-newrows-test", tmpdir, app, session, 1200, 800));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

/* the names of the selected rows, top to bottom */
std::vector<std::string>
selected_names ()
{
	std::vector<std::string> names;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (editor ()->get_selection ().selected (tv)) {
			names.push_back (tv->name ());
		}
	}
	return names;
}

/* the names of the rows, top to bottom */
std::vector<std::string>
row_names ()
{
	std::vector<std::string> names;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		names.push_back (tv->name ());
	}
	return names;
}

/* the names in the side list's "Tracks & Busses", top to bottom */
std::vector<std::string>
side_list_names ()
{
	std::vector<std::string> names;
	EditorRoutes* list = editor ()->routes_page ();
	if (!list) {
		return names;
	}
	for (Gtk::TreeModel::iterator i = list->store ()->children ().begin (); i != list->store ()->children ().end (); ++i) {
		std::shared_ptr<VELMOR::Stripable> s = (*i)[list->columns ().stripable_ref];
		if (s) {
			names.push_back (s->name ());
		}
	}
	return names;
}

/* the current session saved and opened again by the program */
::testing::AssertionResult
reopen ()
{
	const std::string path = session->path ();
	const std::string snapshot = session->snap_name ();
	if (session->save_state ("") != 0) {
		return ::testing::AssertionFailure () << "not saved";
	}
	if (app->unload_session (false, true) != 0) {
		return ::testing::AssertionFailure () << "not closed";
	}
	session = nullptr;
	program_fixture::iterate_for (50);
	if (app->load_session (path, snapshot) != 0 || !(session = app->session ())) {
		return ::testing::AssertionFailure () << "not opened again";
	}
	return settle () ? ::testing::AssertionSuccess () : ::testing::AssertionFailure () << "the editor did not settle";
}

} // namespace

/* Each step adds to the same session, starting with no tracks at all. */
TEST_F (EditorNewRowsTest, NewRowsAreSelectedAsTheSessionHadTracksBefore)
{
	ASSERT_EQ (0u, session->ntracks ()) << "the steps start from a session without tracks";
	enum Kind { Tracks, Bus, Level };
	struct Step {
		const char* what;
		Kind kind;
		const char* name;
		uint32_t count;
		std::vector<std::string> selected;
	};
	const Step steps[] = {
		{ "a session's first tracks: only the first", Tracks, "First", 3, { "First 1" } },
		{ "tracks beside others: all of them", Tracks, "More", 3, { "More 1", "More 2", "More 3" } },
		{ "a bus counts as a track", Bus, "Bus", 1, { "Bus 1" } },
		{ "a VCA is never selected, and leaves the selection", Level, "Level", 1, { "Bus 1" } },
	};
	size_t rows = editor ()->get_track_views ().size ();
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		switch (s.kind) {
		case Tracks:
			ASSERT_EQ (s.count, session->new_audio_track (1, 2, 0, s.count, s.name, VELMOR::PresentationInfo::max_order).size ());
			break;
		case Bus:
			ASSERT_EQ (s.count, session->new_audio_route (2, 2, 0, s.count, s.name, VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order).size ());
			break;
		case Level:
			ASSERT_EQ (s.count, session->vca_manager ().create_vca (s.count, s.name).size ());
			break;
		}
		rows += s.count;
		ASSERT_TRUE (wait_for ([&] { return editor ()->get_track_views ().size () == rows; }));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (s.selected, selected_names ());
	}
}

/* A session with only the master bus and one track: both have rows, the
 * master's first, as the side list has them; the track's row is selected
 * as it comes, the master's never, neither then nor by "Select All
 * Tracks", and both rows come back when the session is opened again. */
TEST_F (EditorNewRowsTest, TheMasterBusAndATrackBothGetRows)
{
	ASSERT_TRUE (session->master_out ());
	ASSERT_TRUE (wait_for ([] { return editor_test::master_row () != nullptr; })) << "no row for the master bus";
	EXPECT_FALSE (editor_test::master_row ()->is_track ());
	EXPECT_FALSE (editor_test::master_row ()->playlist ());

	ASSERT_EQ (1u, session->new_audio_track (1, 2, 0, 1, "Take", VELMOR::PresentationInfo::max_order).size ());
	ASSERT_TRUE (wait_for ([] { return editor ()->get_track_views ().size () == 2u; }));
	ASSERT_TRUE (settle ());
	const std::vector<std::string> both = { "Master", "Take" };
	EXPECT_EQ (both, row_names ());
	EXPECT_EQ (std::vector<std::string> ({ "Take" }), selected_names ());
	EXPECT_TRUE (wait_for ([&] { return side_list_names () == both; })) << "the side list has the rows in another order";

	editor ()->get_selection ().clear_tracks ();
	Glib::RefPtr<Gtk::Action> all = ActionManager::get_action ("Common", "select-all-tracks");
	ASSERT_TRUE (all);
	all->activate ();
	EXPECT_EQ (std::vector<std::string> ({ "Take" }), selected_names ());

	ASSERT_TRUE (reopen ());
	ASSERT_TRUE (wait_for ([&] { return row_names () == both; })) << "the rows after opening the session again";
	EXPECT_TRUE (editor_test::master_row ());
	EXPECT_TRUE (editor_test::master_row ()->marked_for_display ());
	for (std::string const& n : selected_names ()) {
		EXPECT_NE ("Master", n);
	}
	EXPECT_TRUE (wait_for ([&] { return side_list_names () == both; }));
}

/* The route the editor mixer strip shows is removed: the strip moves to
 * the master bus's row; in a session without a master bus the strip is
 * hidden and its toggle unticked, never left showing a route that is gone. */
TEST_F (EditorNewRowsTest, TheStripOfARemovedRouteGoesToTheMasterRow)
{
	Glib::RefPtr<Gtk::ToggleAction> toggle = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	ASSERT_TRUE (toggle);
	for (bool with_master : { true, false }) {
		SCOPED_TRACE (with_master ? "with a master bus" : "without a master bus");
		if (!with_master) {
			/* a session made without a master bus */
			ASSERT_EQ (0, app->unload_session (false, true));
			session = nullptr;
			VELMOR::BusProfile bp;
			bp.master_out_channels = 0;
			session = new VELMOR::Session (*VELMOR::AudioEngine::instance (), tmpdir + "/bare", "bare", &bp);
			app->set_session (session);
			ASSERT_TRUE (settle ());
			ASSERT_FALSE (session->master_out ());
		}
		VELMOR::AudioTrackList made = session->new_audio_track (1, 2, 0, 2, "Shown", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (2u, made.size ());
		std::shared_ptr<VELMOR::Route> shown = made.front ();
		ASSERT_TRUE (wait_for ([&] { return editor ()->axis_view_by_stripable (shown) != nullptr; }));
		ASSERT_EQ (with_master, editor_test::master_row () != nullptr);
		editor ()->get_selection ().set (dynamic_cast<TimeAxisView*> (editor ()->axis_view_by_stripable (shown)));
		toggle->set_active (true);
		ASSERT_TRUE (wait_for ([&] { return editor ()->current_mixer_stripable () == shown; }));

		session->remove_route (shown);
		ASSERT_TRUE (wait_for ([&] { return !editor ()->axis_view_by_stripable (shown); }));
		ASSERT_TRUE (settle ());
		if (with_master) {
			EXPECT_TRUE (session->master_out () == editor ()->current_mixer_stripable ());
			EXPECT_TRUE (toggle->get_active ());
			ASSERT_TRUE (editor ()->editor_mixer_strip ());
			EXPECT_TRUE (wait_for ([] { return editor ()->editor_mixer_strip ()->get_mapped (); }));
		} else {
			EXPECT_FALSE (toggle->get_active ());
			EXPECT_FALSE (editor ()->editor_mixer_strip () && editor ()->editor_mixer_strip ()->get_mapped ());
		}
		shown.reset ();
		made.clear ();
	}
}
