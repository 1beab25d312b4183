/* The control-surface base drives the session's cue grid by column and row,
 * and leaves the engine alone without a session. */

#include <vector>

#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"

#include "velmorcp/basic_ui.h"

#include "fixture.h"

using namespace VELMOR;

// Opens a session with three tracks that each hold the same clip in slots 0 to 3. _tracks is in
// order of creation, while the surface counts only tracks on the cue grid, so surface column 1 is
// _tracks[2].
class BasicUITest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("surface");
		const std::string clip = _dir + "/clip.wav";
		/* a short mono float WAV file */
		ASSERT_TRUE (VelmorTest::write_wav (clip, { std::vector<float> (4800, 0.5f) }, 48000));
		/* columns: "a" (0) and "c" (1); "b" is not shown on the cue grid */
		for (auto const& n : { std::make_pair ("a", true), std::make_pair ("b", false), std::make_pair ("c", true) }) {
			// The flag in each pair decides whether the track is on the cue grid; "b" stays off it
			// to prove that columns skip such tracks.
			AudioTrackList tl = _session->new_audio_track (1, 2, 0, 1, n.first, PresentationInfo::max_order, Normal, false, n.second);
			ASSERT_EQ (tl.size (), 1u);
			for (uint32_t s = 0; s < 4; ++s) {
				ASSERT_EQ (tl.front ()->triggerbox ()->set_from_path (s, clip), 0);
			}
			_tracks.push_back (tl.front ());
		}
	}

	// Takes the index into _tracks, not the surface column.
	Trigger::State state (size_t track, uint32_t slot) { return _tracks[track]->triggerbox ()->trigger (slot)->state (); }

	/* the requests reach the process thread while the transport stands */
	void settle () { run_cycles (6); }

	std::vector<std::shared_ptr<AudioTrack>> _tracks;
};

TEST_F (BasicUITest, SlotsAndColumnsFollowTheCueTracks)
{
	BasicUI ui (_session.get ());
	ui.bang_trigger_at (1, 2);
	settle ();
	// The transport does not roll, so a banged slot waits instead of playing. Track 1 is checked
	// as well, because a column wrongly counted over all tracks would land there.
	EXPECT_EQ (state (2, 2), Trigger::WaitingToStart);
	EXPECT_EQ (state (0, 2), Trigger::Stopped);
	EXPECT_EQ (state (1, 2), Trigger::Stopped);

	ui.trigger_stop_col (1, false);
	settle ();
	EXPECT_EQ (state (2, 2), Trigger::Stopped);

	ui.trigger_cue_row (3);
	settle ();
	EXPECT_EQ (state (0, 3), Trigger::WaitingToStart);
	EXPECT_EQ (state (2, 3), Trigger::WaitingToStart);
	// A whole cue row must also pass over the track that is off the grid, even though its slot 3
	// holds a clip.
	EXPECT_EQ (state (1, 3), Trigger::Stopped);

	ui.trigger_stop_all (true);
	settle ();
	EXPECT_EQ (state (0, 3), Trigger::Stopped);
	EXPECT_EQ (state (2, 3), Trigger::Stopped);
}

TEST_F (BasicUITest, OutOfRangeAndNoSessionDoNothing)
{
	BasicUI ui (_session.get ());
	ui.bang_trigger_at (2, 0);  /* only two columns */
	ui.bang_trigger_at (-1, 0);
	// The surface code itself checks only for negative rows, so this one tests the trigger box's
	// own limit.
	ui.bang_trigger_at (0, 16); /* sixteen rows */
	ui.bang_trigger_at (0, -1);
	ui.trigger_cue_row (-1);
	ui.trigger_stop_col (7, true);

	// Without a session these calls must return early rather than follow the null pointer.
	BasicUI none (nullptr);
	none.bang_trigger_at (0, 0);
	none.trigger_cue_row (0);
	none.trigger_stop_col (0, true);
	none.trigger_stop_all (false);
	settle ();
	// One check at the end covers both surfaces: a bang that had wrongly reached a loaded slot
	// would show as a state other than Stopped.
	for (size_t t = 0; t < _tracks.size (); ++t) {
		for (uint32_t s = 0; s < 4; ++s) {
			EXPECT_EQ (state (t, s), Trigger::Stopped) << t << "/" << s;
		}
	}
}

TEST (BasicUIActions, AccessActionSplitsGroupAndName)
{
	std::vector<std::pair<std::string, std::string>> seen;
	// The signal is static and outlives the test, so the scoped connection has to cut the handler
	// off before "seen" is gone; it is declared later and thus destroyed first.
	ZELT::ScopedConnection c;
	BasicUI::AccessAction.connect_same_thread (c, [&] (std::string g, std::string n) { seen.emplace_back (g, n); });
	BasicUI ui (nullptr);
	for (auto p : { "Transport/Record", "Cues/trigger-cue-3", "nogroup", "/x", "Main/" }) {
		ui.access_action (p);
	}
	// Of the five paths only the first two count: "nogroup" has no slash, "/x" no group and
	// "Main/" no name.
	ASSERT_EQ (seen.size (), 2u);
	EXPECT_EQ (seen[0], std::make_pair (std::string ("Transport"), std::string ("Record")));
	EXPECT_EQ (seen[1], std::make_pair (std::string ("Cues"), std::string ("trigger-cue-3")));
}
