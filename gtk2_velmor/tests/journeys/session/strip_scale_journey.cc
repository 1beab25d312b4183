/* A screen too short for the mixer strips at their full size: at the end of
 * the start the program asks about a smaller strip scale. "OK" takes the
 * one the screen suggests (in steps of 0.05) and the question does not come
 * at the next start; "Never ask" keeps the scale and switches the question
 * off. The answers are in the option file after quitting. */

#include <cmath>

#include "../../common/test_support.h"
#include "journey.h"

#include "config/ui_config.h"

using namespace journey;

namespace {

char const* const question = "Mixer Strip Scale";

/* what the GUI's option file keeps of an option ("" when it is not there) */
std::string
kept_option (JourneyHome const& home, std::string const& name)
{
	return saved_option (test_support::read_file (home.strip_scale_answer ()), name);
}

} // namespace

TEST (Journeys, AShortScreenIsOfferedASmallerMixerStripScale)
{
	/* the option file keeps only what differs from the defaults (a scale of
	 * 1, the question on) */
	struct Case {
		char const* what;
		char const* button;
		double scale;
		bool scale_kept;
		char const* asks;
	} const cases[] = {
		/* the journeys' screen is 1000 pixels high: 0.98 suggested, 0.95 taken */
		{ "OK", "OK, Select an appropriate mixer\nscale for me.", 0.95, true, "" },
		{ "never ask", "Never ask me about this again;\nI'll manage it myself in\nPreferences>Appearance>Mixer", 1.0, false, "0" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		JourneyHome home ("strip-scale");
		ASSERT_TRUE (home.ok ());
		home.mark_not_first_run ();
		/* a user who was never asked */
		ASSERT_EQ (0, ::unlink (home.strip_scale_answer ().c_str ()));

		Steps const steps = [&] (User& u) {
			ASSERT_TRUE (u.wait_for_window (question, 30000));
			EXPECT_TRUE (u.shows (Look::text ("\nPraxel has detected that your mixer strips\nmight be too tall for your monitor resolution.\n\n"
			                                  "A more suitable scale has been selected.\n\n"
			                                  "You can later change this value in Preferences->Appearance.\n")
			                              .in (question)));
			ASSERT_TRUE (u.click (Look::text (c.button).in (question)));
			ASSERT_TRUE (u.wait_for_window_gone (question));
			ASSERT_TRUE (title_starts_with (u, "scaled"));
			/* the answer is taken once the dialog's own loop has returned,
			 * which can be just after its window went */
			auto scale = [&u] { return u.gui ([] { return UIConfiguration::instance ().get_praxel_strip_scale (); }); };
			EXPECT_TRUE (u.wait_until ("the scale taken", [&] { return std::abs (scale () - c.scale) < 1e-6; }));
			EXPECT_NEAR (c.scale, scale (), 1e-6);
			ASSERT_TRUE (u.quit ());
		};
		EXPECT_TRUE (run_program (home, { "-N", "scaled" }, steps));
		std::string const kept_scale = kept_option (home, "praxel-strip-scale");
		EXPECT_EQ (c.scale_kept, !kept_scale.empty ());
		if (c.scale_kept) {
			EXPECT_NEAR (c.scale, atof (kept_scale.c_str ()), 1e-6);
		}
		EXPECT_EQ (c.asks, kept_option (home, "praxel-screen-height-warning"));

		/* the next start asks nothing: the strips fit, or the user said so */
		Steps const again = [&] (User& u) {
			ASSERT_TRUE (title_starts_with (u, "scaled"));
			/* the splash goes after the start's end, where the question is asked */
			ASSERT_TRUE (the_splash_gone (u));
			EXPECT_FALSE (u.window_shown (question));
			ASSERT_TRUE (u.quit ());
		};
		EXPECT_TRUE (run_program (home, { home.home () + "/scaled" }, again));
	}
}
