/* The master bus in the editor's "Tracks & Busses" list: it has a row, with
 * no solo or active cells; unticking its visible cell takes the master's
 * strip out of the mixer, the session keeps that, and after reopening the
 * row is still unticked and ticking it brings the strip back. */

#include <gtkmm/toggleaction.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "zelt/xml.h"
#include "zedor2ezu/actions.h"

#include "editing/editor/editor.h"
#include "editing/lists/editor_routes.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

using namespace journey;

namespace {

EditorRoutes*
routes_list ()
{
	Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ());
	return e ? e->routes_page () : nullptr;
}

/* GUI thread: where a cell of the master's row is on the screen */
Area
master_cell (int column)
{
	EditorRoutes* routes = routes_list ();
	std::shared_ptr<VELMOR::Route> master = program_session () ? program_session ()->master_out () : nullptr;
	return routes && master ? cell_of_row_named (routes->view (), routes->store (), routes->columns ().label_text, master->name (), column) : Area ();
}

/* GUI thread: one of the master's row's columns (false without the row) */
bool
master_row_says (Gtk::TreeModelColumn<bool> RouteListBase::ModelColumns::*column)
{
	EditorRoutes* routes = routes_list ();
	std::shared_ptr<VELMOR::Route> master = program_session () ? program_session ()->master_out () : nullptr;
	if (!routes || !master) {
		return false;
	}
	for (Gtk::TreeModel::Row row : routes->store ()->children ()) {
		if (std::shared_ptr<VELMOR::Stripable> (row[routes->columns ().stripable_ref]) == master) {
			return row[routes->columns ().*column];
		}
	}
	return false;
}

/* GUI thread: the master's strip is on the mixer's page */
bool
master_strip_mapped ()
{
	std::shared_ptr<VELMOR::Route> master = program_session () ? program_session ()->master_out () : nullptr;
	MixerStrip* ms = master && Mixer_UI::instance () ? Mixer_UI::instance ()->strip_by_route (master) : nullptr;
	return ms && ms->get_mapped ();
}

/* the side pane open on "Tracks & Busses" with the master's row on the screen */
::testing::AssertionResult
show_the_tracks_list (User& u)
{
	if (!u.click (Look::action ("Common/show-editor").in_main_window ())) {
		return ::testing::AssertionFailure () << "the editor not shown";
	}
	/* (a reopened session may show the pane already) */
	bool const open = u.gui ([] {
		Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "show-editor-list", false);
		return t && t->get_active ();
	});
	if (!open && !u.click (Look::text ("Right").in_main_window ())) {
		return ::testing::AssertionFailure () << "no side pane button";
	}
	Look const second = Look::named ("tab button").in_main_window ().nth (1);
	if (!u.wait_for (second)) {
		return ::testing::AssertionFailure () << "no page selector";
	}
	if (u.text_of (second) != "Tracks & Busses") {
		if (!u.click (second) || !u.popup_entry ({ "Tracks & Busses" })) {
			return ::testing::AssertionFailure () << "the page not chosen";
		}
	}
	if (!u.wait_until ("the master's row on the screen", [&] { return !u.gui ([] { return master_cell (1); }).empty (); })) {
		return ::testing::AssertionFailure () << "no row for the master";
	}
	return ::testing::AssertionSuccess ();
}

/* the saved presentation flags of the route named `name` */
std::string
saved_flags (std::string const& file, std::string const& name)
{
	XMLTree tree;
	if (!tree.read (file) || !tree.root ()) {
		return std::string ();
	}
	XMLNode const* routes = tree.root ()->child ("Routes");
	for (XMLNode const* r : routes ? routes->children () : XMLNodeList ()) {
		std::string n, flags;
		XMLNode const* pi = r->child ("PresentationInfo");
		if (r->get_property ("name", n) && n == name && pi && pi->get_property ("flags", flags)) {
			return flags;
		}
	}
	return std::string ();
}

} // namespace

TEST (Journeys, TheMastersRowInTheTracksListHidesAndShowsItsMixerStrip)
{
	JourneyHome home ("master-row");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const hiding = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mrow"));
		ASSERT_TRUE (show_the_tracks_list (u));
		/* no solo, solo-isolate, solo-safe or active cell on it */
		EXPECT_FALSE (u.gui ([] { return master_row_says (&RouteListBase::ModelColumns::solo_shown); }));
		EXPECT_FALSE (u.gui ([] { return master_row_says (&RouteListBase::ModelColumns::isolate_and_safe_shown); }));
		EXPECT_FALSE (u.gui ([] { return master_row_says (&RouteListBase::ModelColumns::active_shown); }));
		ASSERT_TRUE (u.gui ([] { return master_row_says (&RouteListBase::ModelColumns::shown); }));

		/* the mixer shows the master's strip, until its visible cell is unticked */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the master's strip in the mixer", [&] { return u.gui ([] { return master_strip_mapped (); }); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the master's row back on the screen", [&] { return !u.gui ([] { return master_cell (1); }).empty (); }));
		u.click_point (u.gui ([] { return master_cell (1); }).centre ());
		ASSERT_TRUE (u.wait_until ("the master's row unticked", [&] { return !u.gui ([] { return master_row_says (&RouteListBase::ModelColumns::shown); }); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the mixer on the screen", [&] { return u.gui ([] { return Mixer_UI::instance () && Mixer_UI::instance ()->strip_scroller ().get_mapped (); }); }));
		EXPECT_FALSE (u.gui ([] { return master_strip_mapped (); })) << "the master's strip is gone from the mixer";
		EXPECT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/mixer-master-hidden.png"));

		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "mrow" }, hiding));
	EXPECT_NE (saved_flags (home.home () + "/mrow/mrow.praxel", "Master").find ("Hidden"), std::string::npos) << saved_flags (home.home () + "/mrow/mrow.praxel", "Master");

	Steps const showing = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mrow"));
		ASSERT_TRUE (show_the_tracks_list (u));
		EXPECT_FALSE (u.gui ([] { return master_row_says (&RouteListBase::ModelColumns::shown); })) << "still unticked";
		u.click_point (u.gui ([] { return master_cell (1); }).centre ());
		ASSERT_TRUE (u.wait_until ("the master's row ticked", [&] { return u.gui ([] { return master_row_says (&RouteListBase::ModelColumns::shown); }); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		EXPECT_TRUE (u.wait_until ("the master's strip back in the mixer", [&] { return u.gui ([] { return master_strip_mapped (); }); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/mrow" }, showing));
}
