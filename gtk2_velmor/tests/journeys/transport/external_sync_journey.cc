/* With a vari-speed set from the transport bar's vari-speed button, the
 * user asks to follow the engine's transport from Transport > Sync: the
 * program says it cannot while the vari-speed is on, the menu's switch
 * stays off and the session goes on at its own speed. */

#include <gtkmm/toggleaction.h>

#include "zedor2ezu/actions.h"

#include "velmor/config/session_configuration.h"
#include "velmor/session/session.h"

#include "journey.h"

using namespace journey;

TEST (Journeys, ExternalSyncIsRefusedWhileTheVariSpeedIsOn)
{
	JourneyHome home ("external-sync");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const refusal = "when the vari-speed is enabled.";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "sync"));
		/* a scroll on the vari-speed button speeds the transport up */
		ASSERT_TRUE (u.click (Look::tooltip ("Varispeed: change the default playback and recording speed").in_main_window (), 4));
		ASSERT_TRUE (u.wait_until ("a vari-speed", [&] { return u.gui ([] { return program_session ()->default_play_speed (); }) != 1.0; }, 5000));

		ASSERT_TRUE (u.menu ({ "Transport", "Sync", "Use External Positional Sync Source" }));
		ASSERT_TRUE (u.wait_until ("the refusal", [&] { return u.gui ([&] { return message_showing (refusal) != nullptr; }); }, 5000));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/external-sync-refused.png");
		ASSERT_TRUE (u.click (Look::text ("OK")));
		ASSERT_TRUE (u.wait_until ("the message gone", [&] { return u.gui ([&] { return message_showing (refusal) == nullptr; }); }, 5000));
		EXPECT_TRUE (u.wait_until ("the switch off", [&] {
			return u.gui ([] { return !ActionManager::get_toggle_action ("Transport", "ToggleExternalSync")->get_active (); });
		}, 5000)) << "the menu shows a sync the session does not follow";
		EXPECT_FALSE (u.gui ([] { return program_session ()->config.get_external_sync (); }));
		EXPECT_NE (1.0, u.gui ([] { return program_session ()->default_play_speed (); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "sync" }, steps));
}
