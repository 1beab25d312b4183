/* The metronome as a user sets it while the transport rolls: switched on
 * with its button, it clicks at the outputs with the built-in sound; its
 * preferences (the button's right click) take a sound file of the user's in
 * place of the built-in one, and the mouse wheel on the button, a decibel a
 * notch, sets the level the click plays at. */

#include <cmath>

#include <gtkmm/treeview.h>

#include "journey.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

using namespace journey;

TEST (Journeys, TheMetronomePlaysTheUsersClickSoundAtTheLevelItsWheelSets)
{
	JourneyHome home ("metronome");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* a click of the user's: 50 ms of a tone whose every other sample is at
	 * 0.8 (a quarter of the rate), unlike the built-in click (0.5 at most) */
	std::string const sound = home.media () + "/my-click.wav";
	ASSERT_TRUE (write_stereo_tone (sound, 0.05, 12000, 0.8, 0.8));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "clicks"));
		Look const button = Look::action ("Transport/ToggleClick").in_main_window ();
		/* the loudest sample of the next reading of the outputs in which a
		 * click sounds (the readings between clicks are silent) */
		auto click_heard = [&u] (char const* what, float low, float high) {
			float last = 0.f;
			bool const ok = u.wait_until (what, [&] {
				float const p = u.playback_peak (0);
				if (p > 0.01f) {
					last = p;
				}
				return last >= low && last <= high;
			});
			return ::testing::AssertionResult (ok) << " (the last click read " << last << ")";
		};

		ASSERT_TRUE (u.click (button));
		ASSERT_TRUE (u.wait_until ("the metronome on", [&] { return u.gui ([] { return VELMOR::Config->get_clicking (); }); }));
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (click_heard ("the built-in click", 0.4f, 0.55f));

		/* the right button opens the preferences at the Metronome page, which
		 * takes a file typed into "Audio file:" once the built-in sounds are off */
		Area const b = u.area_of (button);
		u.click_point (Point { b.x + b.width / 2, b.y + b.height / 2 }, 3);
		ASSERT_TRUE (u.click (Look::text ("Use built-in default sounds").in_main_window ()));
		Area const label = u.area_of (Look::text ("Audio file:").in_main_window ());
		ASSERT_FALSE (label.empty ());
		u.click_point (Point { label.x + label.width + 60, label.y + label.height / 2 });
		ASSERT_TRUE (u.type (sound));
		ASSERT_TRUE (u.key ("Return"));
		ASSERT_TRUE (u.wait_until ("the sound set", [&] { return u.gui ([] { return VELMOR::Config->get_click_sound (); }) == sound; }));
		ASSERT_TRUE (click_heard ("the user's click", 0.79f, 0.81f));

		/* six notches down on the button, back on the editor: 6 dB below */
		ASSERT_TRUE (u.menu ({ "Window", "Show Editor" }));
		Area const again = u.area_of (button);
		ASSERT_FALSE (again.empty ());
		for (int i = 0; i < 6; ++i) {
			u.click_point (Point { again.x + again.width / 2, again.y + again.height / 2 }, 5);
		}
		ASSERT_TRUE (u.wait_until ("the level at -6 dB", [&] {
			return u.gui ([] { return std::fabs (20.f * std::log10 (VELMOR::Config->get_click_gain ()) + 6.f) < 0.01f; });
		}));
		float const half = 0.8f * std::pow (10.f, -6.f / 20.f);
		ASSERT_TRUE (click_heard ("the user's click 6 dB down", half - 0.01f, half + 0.01f));

		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clicks" }, steps));
}
