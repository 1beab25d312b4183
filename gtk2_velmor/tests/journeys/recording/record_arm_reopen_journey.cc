/* A session set up for the next take, closed and opened again, as a user
 * does between sessions: of two tracks the second is armed with its record
 * button and the session saved; the program started again on the session
 * has that track armed (ready for the record button) and the other not,
 * and a click disarms it as before. */

#include <string>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* the record button on the row of the `n`-th track (from 0) */
Look
record_button_of_row (int n)
{
	return Look::named ("record enable button").within (Look::named ("AudioTrackControlsBase*").in_main_window ()).nth (n);
}

} // namespace

TEST (Journeys, ATrackArmedWhenSavedIsArmedWhenTheSessionOpensAgain)
{
	JourneyHome home ("arm-reopen");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* the steps run in a process of each run's own: the armed track's name is told through a file */
	std::string const told = home.path ("armed");

	Steps const arming = [&] (User& u) {
		std::string first, second;
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_audio_track (u, first));
		ASSERT_TRUE (add_audio_track (u, second));
		ASSERT_TRUE (u.wait_for (record_button_of_row (1)));
		ASSERT_TRUE (u.click (record_button_of_row (1)));
		ASSERT_TRUE (u.wait_until ("the second track armed", [&] { return u.gui ([] { return armed_tracks (); }) == std::vector<std::string> { second }; }, 5000))
		        << "armed: " << ::testing::PrintToString (u.gui ([] { return armed_tracks (); }));
		test_support::write_file (told, second);
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, arming));

	Steps const reopening = [&] (User& u) {
		std::string const second = test_support::read_file (told);
		ASSERT_FALSE (second.empty ());
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_for (record_button_of_row (1)));
		EXPECT_EQ (std::vector<std::string> { second }, u.gui ([] { return armed_tracks (); })) << "the tracks armed in the session opened again";
		/* armed as a click arms it: a click disarms it */
		ASSERT_TRUE (u.click (record_button_of_row (1)));
		EXPECT_TRUE (u.wait_until ("the second track disarmed", [&] { return u.gui ([] { return armed_tracks (); }).empty (); }, 5000))
		        << "armed: " << ::testing::PrintToString (u.gui ([] { return armed_tracks (); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, reopening));
}
