/* The transport's locate keys as a user works a long session: End and Home
 * take the playhead to the session's end and start, and the editor shows
 * where it went, with Follow Playhead off too. */

#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/session.h"

using namespace journey;

TEST (Journeys, EndAndHomeBringTheSessionsEndAndStartIntoView)
{
	JourneyHome home ("locate-view");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "long"));
		VELMOR::samplecnt_t const rate = u.gui ([] { return program_session ()->nominal_sample_rate (); });
		/* a session running from ten minutes to an hour */
		u.gui ([rate] {
			program_session ()->set_session_extents (Temporal::timepos_t (VELMOR::samplepos_t (600 * rate)),
			                                         Temporal::timepos_t (VELMOR::samplepos_t (3600 * rate)));
			return true;
		});
		auto following = [&u] { return u.gui ([] { return program_editor () && program_editor ()->follow_playhead (); }); };
		if (following ()) {
			ASSERT_TRUE (u.key ("<Control>f"));
			ASSERT_TRUE (u.wait_until ("Follow Playhead off", [&] { return !following (); }));
		}
		auto playhead = [&u] { return u.gui ([] { return program_session ()->transport_sample (); }); };
		auto in_view = [&u] (VELMOR::samplepos_t where) {
			return u.gui ([where] {
				Editor* e = program_editor ();
				return e && where >= e->leftmost_sample () && where < e->leftmost_sample () + e->current_page_samples ();
			});
		};
		ASSERT_TRUE (u.wait_until ("the editor at the timeline's start", [&] { return in_view (0); }));
		ASSERT_FALSE (in_view (3600 * rate));

		ASSERT_TRUE (u.key ("End"));
		EXPECT_TRUE (u.wait_until ("the playhead at the session's end", [&] { return playhead () == 3600 * rate; })) << playhead ();
		EXPECT_TRUE (u.wait_until ("the session's end in view", [&] { return in_view (3600 * rate); }));
		ASSERT_FALSE (in_view (600 * rate));

		ASSERT_TRUE (u.key ("Home"));
		EXPECT_TRUE (u.wait_until ("the playhead at the session's start", [&] { return playhead () == 600 * rate; })) << playhead ();
		EXPECT_TRUE (u.wait_until ("the session's start in view", [&] { return in_view (600 * rate); }));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "long" }, steps));
}
