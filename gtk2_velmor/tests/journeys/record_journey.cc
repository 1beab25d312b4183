/* Recording as a user records: a new audio track armed with its header's
 * button, the transport armed with a click on its record button, roll, stop;
 * the take is a region as long as the recording, its audio is on disk, and
 * one undo step takes it away. */

#include <algorithm>

#include "../common/test_support.h"
#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

using namespace journey;

namespace {


/* the regions on the playlist of the session's first track: where each
 * starts and how long it is, in samples */
std::vector<std::pair<long long, long long>>
takes ()
{
	std::vector<std::pair<long long, long long>> out;
	if (!program_session ()) {
		return out;
	}
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (!t || !t->playlist ()) {
			continue;
		}
		for (auto const& reg : t->playlist ()->region_list ()) {
			out.push_back (std::make_pair ((long long) reg->position ().samples (), (long long) reg->length ().samples ()));
		}
		break;
	}
	return out;
}

} // namespace

TEST (Journeys, RecordATakeWithTheButtons)
{
	JourneyHome home ("record");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session", [&] { return u.main_window_title ().compare (0, 4, "take") == 0; }));

		/* an audio track, stereo as the dialog offers it, recording a tone
		 * played into the sound card's first inputs: armed with its header's
		 * button and the transport's, then rolled */
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		long long const start = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("two seconds of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 2 * 48000;
		}, 10000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }, 5000));
		long long const end = u.gui ([] { return (long long) program_session ()->transport_sample (); });

		/* the take: one region as long as the recording (within a cycle) */
		ASSERT_TRUE (u.wait_until ("a region of the take", [&] { return u.gui ([] { return takes ().size (); }) == 1; }, 5000));
		std::pair<long long, long long> const take = u.gui ([] { return takes ().front (); });
		/* the capture began at the region's start, a moment before the
		 * journey read the playhead; it ran to the stop */
		EXPECT_LE (take.first, start);
		EXPECT_NEAR ((double) take.second, (double) (end - take.first), 2048.0) << "the recorded region is not as long as the recording";
		EXPECT_GE (take.second, 2 * 48000) << "the take is shorter than the two seconds recorded";
		/* ... shown on the track's row */
		EXPECT_TRUE (u.wait_for (Look::named ("AudioTrackControlsBase*").in_main_window ()));

		/* its audio is on disk, a file per channel, each with its input's tone */
		std::vector<std::string> files = files_in (home.home () + "/take/interchange", ".wav");
		std::sort (files.begin (), files.end ());
		ASSERT_EQ (files.size (), 2u) << "the take is not a file per channel: " << ::testing::PrintToString (files);
		double const levels[] = { 0.5, 0.25 }; /* "...L.wav" after "...R.wav" in name order */
		for (size_t i = 0; i < files.size (); ++i) {
			SoundFile const f = SoundFile::read (files[i]);
			ASSERT_TRUE (f.ok) << files[i];
			EXPECT_NEAR ((double) f.frames, (double) take.second, 2048.0) << files[i];
			ASSERT_EQ (f.channels, 1) << files[i];
			bool const left = files[i].find ("L.wav") != std::string::npos;
			EXPECT_NEAR (f.peak[0], levels[left ? 0 : 1], 0.03) << files[i] << " does not hold its input's tone";
		}

		/* one undo step takes the take away */
		EXPECT_EQ (u.gui ([] { return program_session ()->undo_depth (); }), 1u);
		ASSERT_TRUE (u.key ("<Control>z"));
		EXPECT_TRUE (u.wait_until ("the take undone", [&] { return u.gui ([] { return takes ().empty (); }); }, 5000));

		/* the session is left as it is */
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "take" }, steps));
}
