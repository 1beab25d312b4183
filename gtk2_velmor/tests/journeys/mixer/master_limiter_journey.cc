/* A tone louder than the master allows, played as a user plays it: a stereo
 * WAV near full scale on the left and quiet on the right is imported and
 * played; what leaves the sound card has been held by the master strip's
 * limiter near 2 dB below full scale, and the quiet side has come down by as
 * much (the limiter works on both channels alike). */

#include <glib/gstdio.h>
#include <gtkmm/treeview.h>

#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

using namespace journey;

namespace {


/* the number of regions on the session's tracks */
size_t
region_count ()
{
	size_t n = 0;
	if (!program_session ()) {
		return n;
	}
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->playlist ()) {
			n += t->playlist ()->region_list ().size ();
		}
	}
	return n;
}

} // namespace

TEST (Journeys, MasterLimiterHoldsALoudToneTwoDecibelsBelowFullScale)
{
	JourneyHome home ("limiter");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	/* four seconds of 440 Hz at -0.2 dBFS on the left, -10.5 dBFS on the right */
	double const left_in = 0.98, right_in = 0.3;
	ASSERT_TRUE (write_stereo_tone (media + "/loud.wav", 4.0, 440, left_in, right_in));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "limits"));

		ASSERT_TRUE (import_files (u, "media", { "loud.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone on a track", [&] { return u.gui ([] { return region_count (); }) == 1; }));

		/* play; the peaks of the second after the first half second (the
		 * start of a roll is faded in, and the limiter looks ahead) */
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		long long const rolled_at = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("half a second of playback", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > rolled_at + 24000;
		}, 10000));
		u.playback_peak (0);
		u.playback_peak (1);
		float left = 0, right = 0;
		ASSERT_TRUE (u.wait_until ("a second more of playback", [&] {
			left = std::max (left, u.playback_peak (0));
			right = std::max (right, u.playback_peak (1));
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > rolled_at + 72000;
		}, 10000));
		ASSERT_TRUE (u.key ("space"));

		/* -2 dBFS is 0.794 of full scale; the limiter reads levels through a
		 * fast logarithm of the sample's bit pattern, which puts its ceiling
		 * for a tone this loud up to half a decibel higher (0.841). The loud
		 * side is held there, not much below it, and the quiet side is
		 * lowered by the same factor. */
		EXPECT_LE (left, 0.85f) << "the master let the tone through at " << left;
		EXPECT_GE (left, 0.75f) << "the master held the tone far below -2 dBFS, at " << left;
		EXPECT_NEAR (right / left, right_in / left_in, 0.01) << "the two sides were limited apart";

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "limits" }, steps));
}
