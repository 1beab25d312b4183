/* The pages a user opens after the program has started: the recording page
 * from its button in the transport bar, the preferences from the Window menu,
 * each showing what it holds the first time; the page left open is saved
 * with the session, and opening the session again shows that page at once. */

#include <gtkmm/entry.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

TEST (Journeys, PagesOpenWhenFirstShownAndComeBackAsLeft)
{
	JourneyHome home ("pages");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Look const take_button = Look::text ("Discard Last Take").in_main_window ();
	Look const search = Look::named ("ShadedEntry").is<Gtk::Entry> ().in_main_window ();

	Steps const opening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "pages"));
		EXPECT_FALSE (u.shows (take_button));
		EXPECT_FALSE (u.shows (search));

		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.wait_for (search)) << "the preferences' search box";

		ASSERT_TRUE (u.click (Look::action ("Common/show-recorder").in_main_window ()));
		ASSERT_TRUE (u.wait_for (take_button)) << "the recording page";
		EXPECT_FALSE (u.shows (search));
		u.save_screen (home.path ("recorder.png"));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "pages" }, opening));
	EXPECT_NE (std::string::npos, test_support::read_file (home.home () + "/pages/instant.xml").find ("current-tab=\"recorder\""));

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "pages"));
		ASSERT_TRUE (u.wait_for (take_button)) << "the recording page, as it was left";
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the editor", [&] { return !u.shows (take_button); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/pages" }, reopening));
}
