/* The big clock as a user sets the playhead with it: a time typed into the
 * big clock's window moves the session there, and the main clocks follow. */

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/session.h"

using namespace journey;

TEST (Journeys, ATimeTypedIntoTheBigClockMovesThePlayhead)
{
	JourneyHome home ("big-clock");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "clock"));
		auto playhead = [&u] { return u.gui ([] { return program_session () ? program_session ()->transport_sample () : (VELMOR::samplepos_t) -1; }); };
		ASSERT_EQ (0, playhead ());
		VELMOR::samplecnt_t const rate = u.gui ([] { return program_session ()->nominal_sample_rate (); });

		/* a click starts an edit; the digits fill the time from its right end
		 * (timecode: 00:00:05:00 is five seconds) */
		ASSERT_TRUE (type_into_the_big_clock (u, "500"));
		EXPECT_TRUE (u.wait_until ("the playhead at five seconds", [&] { return playhead () == 5 * rate; })) << playhead ();
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clock" }, steps));
}

/* Where the user left the playhead is where the session starts again: the
 * playhead set to five seconds with the big clock, the session saved and
 * opened again, the transport stands at five seconds, and play rolls on
 * from there. */
TEST (Journeys, ASessionOpensWithTheTransportWhereThePlayheadWasLeft)
{
	JourneyHome home ("playhead-kept");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	auto playhead = [] (User& u) { return u.gui ([] { return program_session () ? program_session ()->transport_sample () : (VELMOR::samplepos_t) -1; }); };
	std::string const told = home.path ("told");

	Steps const leaving = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "kept"));
		VELMOR::samplecnt_t const rate = u.gui ([] { return program_session ()->nominal_sample_rate (); });
		ASSERT_TRUE (type_into_the_big_clock (u, "500"));
		ASSERT_TRUE (u.wait_until ("the playhead at five seconds", [&] { return playhead (u) == 5 * rate; })) << playhead (u);
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "kept" }, leaving));

	Steps const opening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "kept"));
		/* (a key typed while the splash is in front goes to the splash) */
		ASSERT_TRUE (the_splash_gone (u));
		VELMOR::samplecnt_t const rate = u.gui ([] { return program_session ()->nominal_sample_rate (); });
		bool const there = u.wait_until ("the transport at five seconds", [&] { return playhead (u) == 5 * rate; });
		ASSERT_TRUE (u.key ("space"));
		bool const rolled = u.wait_until ("rolling on from there", [&] {
			return u.gui ([] { return program_session ()->transport_rolling (); }) && playhead (u) > 5 * rate;
		});
		ASSERT_TRUE (u.key ("space"));
		test_support::write_file (told, std::string (there ? "there" : "elsewhere: " + std::to_string (playhead (u))) + (rolled ? ", rolled" : ""));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { home.home () + "/kept" }, opening));
	EXPECT_EQ ("there, rolled", test_support::read_file (told));
}
