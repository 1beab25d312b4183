/* "Discard Last Take" on the recording page: after a take, the button asks
 * whether to destroy it; "Yes, destroy it." removes the take's region and
 * files, and the button then no longer offers to discard anything, until
 * the next take. */

#include "journey.h"

#include "zedor2ezu/actions.h"

#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* GUI thread: how many regions the session's tracks hold */
size_t
regions_on_tracks ()
{
	size_t n = 0;
	for (std::shared_ptr<VELMOR::Track> const& t : tracks_with_playlists ()) {
		n += t->playlist ()->region_list ().size ();
	}
	return n;
}

/* a take of about two seconds with the transport's buttons: the first on
 * a new armed track, the next on the same track */
::testing::AssertionResult
record_a_take (User& u, bool first)
{
	::testing::AssertionResult r = first ? start_recording_with_the_buttons (u) : record_with_the_buttons (u);
	if (!r) {
		return r;
	}
	long long const start = u.gui ([] { return (long long) program_session ()->transport_sample (); });
	r = u.wait_until ("two seconds of recording", [&] { return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 2 * 48000; }, 10000);
	if (!r) {
		return r;
	}
	r = u.click (Look::action ("Transport/Stop").in_main_window ());
	if (!r) {
		return r;
	}
	return u.wait_until ("the take on its track", [&] { return u.gui ([] { return regions_on_tracks (); }) == 1; }, 10000);
}

} // namespace

TEST (Journeys, DiscardLastTakeRemovesTheTakeOnceAndThenHasNothingToDiscard)
{
	JourneyHome home ("discard");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "discard"));
		ASSERT_TRUE (record_a_take (u, true));
		std::string const sounds = home.home () + "/discard/interchange";
		ASSERT_FALSE (files_in (sounds, ".wav").empty ()) << "the take's files";

		ASSERT_TRUE (u.click (Look::action ("Common/show-recorder").in_main_window ()));
		Look const discard = Look::text ("Discard Last Take").in_main_window ();
		ASSERT_TRUE (u.click (discard));
		ASSERT_TRUE (u.wait_for_window ("Destroy last capture"));
		ASSERT_TRUE (u.click (Look::text ("Yes, destroy it.").in ("Destroy last capture")));
		ASSERT_TRUE (u.wait_for_window_gone ("Destroy last capture"));
		EXPECT_TRUE (u.wait_until ("the take gone from its track", [&] { return u.gui ([] { return regions_on_tracks (); }) == 0; }, 5000));
		EXPECT_TRUE (u.wait_until ("the take's files deleted", [&] { return files_in (sounds, ".wav").empty (); }, 5000));

		/* nothing is left to discard: the button no longer takes clicks */
		EXPECT_TRUE (u.wait_until ("Discard Last Take insensitive", [&] {
			return u.gui ([] { return !ActionManager::get_action ("Editor", "remove-last-capture", false)->get_sensitive (); });
		}, 5000));
		EXPECT_FALSE (u.click (discard)) << "Discard Last Take still takes a click after the take was discarded";
		EXPECT_FALSE (u.window_shown ("Destroy last capture")) << "Discard Last Take asks again with nothing to discard";

		/* the next take can be discarded again */
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		ASSERT_TRUE (record_a_take (u, false));
		EXPECT_TRUE (u.wait_until ("Discard Last Take sensitive for the new take", [&] {
			return u.gui ([] { return ActionManager::get_action ("Editor", "remove-last-capture", false)->get_sensitive (); });
		}, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "discard" }, steps));
}
