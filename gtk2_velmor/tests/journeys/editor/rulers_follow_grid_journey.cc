/* The rulers following the grid, as a user sets it up: Preferences >
 * Editor > Snap, "Rulers automatically change to follow the Grid mode
 * selection" ticked; back in the editor the "Timecode" grid chosen from the
 * grid button shows the timecode ruler and hides minutes:seconds, and "Bar"
 * shows the musical rulers and hides the timecode ruler. Read from the rulers on the screen and from the saved session. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "config/ui_config.h"
#include "editing/context/editing.h"
#include "editing/editor/editor.h"

using namespace journey;

namespace {

/* GUI thread: the rulers shown, by name, in their order */
std::string
rulers_shown ()
{
	Editor* e = program_editor ();
	if (!e) {
		return "no editor";
	}
	const char* names[] = { "minsec", "timecode", "samples", "bbt", "tempo", "meter" };
	std::string s;
	for (int r = 0; r < 6; ++r) {
		if (e->ruler_visible ((Editor::RulerRow) r)) {
			s += std::string (s.empty () ? "" : " ") + names[r];
		}
	}
	return s;
}

} // namespace

TEST (Journeys, RulersFollowTheGridWhenThePreferenceSaysSo)
{
	JourneyHome home ("rulergrid");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "rulergrid"));
		/* a new session shows minutes:seconds and timecode */
		ASSERT_TRUE (u.wait_until ("the first rulers", [&] { return u.gui ([] { return rulers_shown (); }) == "minsec timecode"; }))
			<< u.gui ([] { return rulers_shown (); });

		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Snap"));
		ASSERT_TRUE (u.click (Look::text ("Rulers automatically change to follow the Grid mode selection").is<Gtk::CheckButton> ().in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the option on", [&] { return u.gui ([] { return UIConfiguration::instance ().get_rulers_follow_grid (); }); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));

		ASSERT_TRUE (u.click (Look::text ("No Grid").in_main_window ()));
		ASSERT_TRUE (u.popup_entry ({ "Timecode" }));
		ASSERT_TRUE (u.wait_until ("the timecode grid", [&] { return u.gui ([] { return program_editor ()->grid_type () == Editing::GridTypeTimecode; }); }));
		EXPECT_TRUE (u.wait_until ("the timecode ruler alone", [&] { return u.gui ([] { return rulers_shown (); }) == "timecode"; }))
			<< u.gui ([] { return rulers_shown (); });

		ASSERT_TRUE (u.click (Look::text ("Timecode").in_main_window ()));
		ASSERT_TRUE (u.popup_entry ({ "Bar" }));
		ASSERT_TRUE (u.wait_until ("the bar grid", [&] { return u.gui ([] { return program_editor ()->grid_type () == Editing::GridTypeBar; }); }));
		EXPECT_TRUE (u.wait_until ("the musical rulers", [&] { return u.gui ([] { return rulers_shown (); }) == "bbt tempo meter"; }))
			<< u.gui ([] { return rulers_shown (); });
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "rulergrid" }, steps));

	/* the session keeps the rulers as the grid left them */
	std::string const saved = test_support::read_file (home.home () + "/rulergrid/rulergrid.praxel");
	std::string::size_type const at = saved.find ("<RulerVisibility");
	ASSERT_NE (std::string::npos, at);
	std::string const node = saved.substr (at, saved.find ("/>", at) - at);
	EXPECT_NE (std::string::npos, node.find ("timecode=\"0\"")) << node;
	EXPECT_NE (std::string::npos, node.find ("bbt=\"1\"")) << node;
	/* and the preference is in the GUI's option file */
	EXPECT_EQ ("1", saved_option (test_support::read_file (home.program_config () + "/ui_config"), "rulers-follow-grid"));
}
