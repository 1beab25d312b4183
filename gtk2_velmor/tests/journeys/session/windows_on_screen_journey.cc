/* A new session's main window, the editor's strip shown beside the rows,
 * lies whole on the screen, and the strip adds nothing to the height it
 * asks for. Windows a
 * new user opens at the pointer lie whole on the screen once they
 * have grown to their full size: the import window (Ctrl+I) with the pointer
 * near the bottom right corner and a file picked in it, the export dialog
 * opened a second time (Ctrl+Shift+E with the pointer at the top right of
 * the editor), and the Plugin Selector from a mixer strip's processor list
 * near the top of the screen. */

#include <gtkmm/button.h>
#include <gtkmm/treeview.h>

#include "app/ui/velmor_ui.h"

#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* waits until the window titled `title` lies whole on the screen */
::testing::AssertionResult
comes_whole (User& u, std::string const& title)
{
	std::string frame;
	::testing::AssertionResult r = u.wait_until ("\"" + title + "\" whole on the screen", [&] { return u.gui ([&] { return wholly_on_screen (title, frame); }); }, 5000);
	if (!r) {
		r << " (" << frame << ")";
	}
	return r;
}

} // namespace

TEST (Journeys, WindowsOpenWholeOnTheScreen)
{
	JourneyHome home ("windows-on-screen");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 4.0, 440, 0.2, 0.2));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* the new session's main window, the editor's strip shown beside
		 * the rows, fits the screen */
		ASSERT_TRUE (u.wait_until ("the editor's strip", [&] { return u.gui ([] { return editor_strip_shown (); }); }));
		EXPECT_TRUE (comes_whole (u, u.main_window_title ()));
		auto asked = [] () { return VELMOR_UI::theVelmorUI->main_window_ref ().size_request ().height; };
		int const with_strip = u.gui (asked);
		EXPECT_LE (with_strip, 1000) << "the main window asks for more than the screen";
		/* the strip's own height never adds to the window's: hidden and
		 * shown again with the page's switch, the window asks the same */
		ASSERT_TRUE (hide_the_editors_strip (u));
		EXPECT_EQ (with_strip, u.gui (asked)) << "the editor's strip makes the main window taller";
		ASSERT_TRUE (u.click (Look::action ("Editor/show-editor-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the editor's strip again", [&] { return u.gui ([] { return editor_strip_shown (); }); }));

		/* the import window at the bottom right, a file picked in it */
		std::string const import = "Add Existing Media";
		u.move_pointer (Point { 1560, 930 });
		/* (a press while a loaded machine still sets the new session up is
		 * not taken: the user presses again) */
		ASSERT_TRUE (u.key ("<Control>i"));
		if (!u.wait_for_window (import, 8000)) {
			ASSERT_TRUE (u.key ("<Control>i"));
			ASSERT_TRUE (u.wait_for_window (import));
		}
		Look const files = Look::of<Gtk::TreeView> ().in (import);
		ASSERT_TRUE (u.click_row (files, "home"));
		ASSERT_TRUE (u.click_row (files, "media", 2));
		ASSERT_TRUE (u.click_row (files, "tone.wav"));
		ASSERT_TRUE (u.wait_for (Look::text ("Import").is<Gtk::Button> ().in (import)));
		EXPECT_TRUE (comes_whole (u, import));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/windows-on-screen-import.png");
		ASSERT_TRUE (u.click (Look::text ("Import").is<Gtk::Button> ().in (import)));
		ASSERT_TRUE (u.wait_until ("the tone's track", [&] { return u.gui ([] { return (bool) route_named ("tone"); }); }, 10000));
		/* the window stays up for more */
		ASSERT_TRUE (u.key ("Escape", import));
		ASSERT_TRUE (u.wait_for_window_gone (import));

		/* the export dialog from the menu, then a second time with its keys,
		 * the pointer at the top right of the editor */
		std::string const dialog = "Export";
		for (int time = 1; time <= 2; ++time) {
			SCOPED_TRACE ("export dialog opened " + std::to_string (time) + " times");
			if (time == 1) {
				ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
			} else {
				u.move_pointer (Point { 1500, 230 });
				ASSERT_TRUE (u.key ("<Control><Shift>e"));
			}
			ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio")));
			EXPECT_TRUE (comes_whole (u, dialog));
			ASSERT_TRUE (u.click (Look::text ("Cancel").in (dialog)));
			ASSERT_TRUE (u.wait_for_gone (Look::text ("Analyze Exported Audio")));
		}

		/* the Plugin Selector from the tone's strip */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the tone's strip", [&] { return !u.gui ([] { return processor_list_of ("tone"); }).empty (); }));
		ASSERT_TRUE (open_plugin_selector (u, "tone"));
		std::string const selector = "Plugin Selector";
		EXPECT_TRUE (comes_whole (u, selector));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/windows-on-screen-selector.png");
		ASSERT_TRUE (u.click (Look::text ("Close").in (selector)));
		ASSERT_TRUE (u.wait_for_window_gone (selector));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
