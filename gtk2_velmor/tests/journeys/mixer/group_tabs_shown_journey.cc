/* The session's "Show Group Tabs" as a user meets it in the mixer: on a
 * track, the mixer's group tabs show above the strips; switched off from the
 * View menu, the mixer hides them as the editor does, and the saved session
 * keeps them off. */

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_ui.h"

using namespace journey;

namespace {

/* GUI thread: whether the mixer's group tabs are on the screen */
bool
mixer_group_tabs_shown ()
{
	MixerGroupTabs* t = Mixer_UI::instance ()->group_tabs ();
	return t && t->get_mapped () && !on_screen (GTK_WIDGET (t->gobj ())).empty ();
}

} // namespace

TEST (Journeys, TheMixersGroupTabsFollowTheSessionsShowGroupTabs)
{
	JourneyHome home ("grouptabs");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string track;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "tabs"));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the mixer's group tabs shown", [&] { return u.gui ([] { return mixer_group_tabs_shown (); }); }));

		ASSERT_TRUE (u.menu ({ "View", "Show Group Tabs" }));
		ASSERT_TRUE (u.wait_until ("the mixer's group tabs hidden", [&] { return u.gui ([] { return !mixer_group_tabs_shown (); }); }));
		ASSERT_TRUE (u.wait_until ("the strip still shown", [&] { return u.gui ([&] { return !processor_list_of (track).empty (); }); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "tabs" }, steps));
	std::string const saved = test_support::read_file (home.home () + "/tabs/tabs.praxel");
	EXPECT_NE (saved.find ("name=\"show-group-tabs\" value=\"0\""), std::string::npos) << "the session keeps the tabs off";
}
