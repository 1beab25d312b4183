/* The mixer in a window of its own comes back with its session: a user
 * detaches the mixer, saves and quits; opening the session again brings
 * the mixer's window up. The session's saved mixer state says the window
 * was up ("show-mixer"). */

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "widgets/tabbable.h"
#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"

using namespace journey;

namespace {

/* GUI thread: the mixer page shows in its own window */
bool
mixer_window_up ()
{
	VelmorWidgets::Tabbable* m = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("mixer") : nullptr;
	return m && m->window_visible () && m->contents ().get_mapped ();
}

} // namespace

TEST (Journeys, ADetachedMixerComesBackWithItsSession)
{
	JourneyHome home ("mixback");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const told = home.path ("told");

	Steps const leaving = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mixback"));
		u.gui ([] { ActionManager::do_action ("Common", "detach-mixer"); return true; });
		ASSERT_TRUE (u.wait_until ("the mixer's own window", [&] { return u.gui ([] { return mixer_window_up (); }); }, 5000));
		u.gui ([] { VELMOR_UI::theVelmorUI->main_window_ref ().present (); return true; });
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "mixback" }, leaving));

	std::string const instant = test_support::read_file (home.home () + "/mixback/instant.xml");
	std::string::size_type const mixer = instant.find ("<Mixer ");
	ASSERT_NE (std::string::npos, mixer);
	EXPECT_EQ ("1", attribute_at (instant, mixer, "show-mixer"));

	Steps const coming_back = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mixback"));
		bool const back = u.wait_until ("the mixer's window back", [&] { return u.gui ([] { return mixer_window_up (); }); }, 10000);
		test_support::write_file (told, back ? "back" : "lost");
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { home.home () + "/mixback" }, coming_back));
	EXPECT_EQ ("back", test_support::read_file (told));
}
