/* MIDI regions drawn on a new session's MIDI track, as a user draws them
 * (a drag with the draw tool, then a click further on): the session's start
 * and end markers take each of them in, as they take in an audio take or an
 * import, so that an export of the session holds the notes. */

#include <algorithm>
#include <string>
#include <vector>

#include "../../common/test_support.h"
#include "journey.h"
#include "midi_steps.h"

#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

/* GUI thread: what the session range leaves out of the regions of `name` ("" when it covers them all) */
std::string
left_out_of_session_range (std::string const& name)
{
	VELMOR::Location* range = program_session ()->locations ()->session_range_location ();
	std::string out;
	for (std::shared_ptr<VELMOR::Region> const& r : midi_regions_on (name)) {
		const long long a = r->position ().samples ();
		const long long b = r->end_position ().samples ();
		if (!range || range->start_sample () > a || range->end_sample () < b) {
			out += " region " + std::to_string (a) + "-" + std::to_string (b);
		}
	}
	if (out.empty ()) {
		return out;
	}
	return (range ? "session range " + std::to_string (range->start_sample ()) + "-" + std::to_string (range->end_sample ()) : std::string ("no session range")) +
	       " leaves out" + out;
}

} // namespace

TEST (Journeys, DrawnMidiRegionsWidenTheSessionRange)
{
	JourneyHome home ("midi-range");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (u.wait_until ("the drawn region in the session range",
		                           [&] { return u.gui ([] { return left_out_of_session_range ("Keys"); }).empty (); }, 5000))
		        << u.gui ([] { return left_out_of_session_range ("Keys"); });

		/* a click of the draw tool further on makes a region of a beat there */
		u.click_point (Point { from.x + 700, from.y });
		ASSERT_TRUE (u.wait_until ("a second region", [&] { return u.gui ([] { return midi_regions_on ("Keys").size (); }) == 2; }, 5000));
		ASSERT_TRUE (u.wait_until ("the clicked region in the session range",
		                           [&] { return u.gui ([] { return left_out_of_session_range ("Keys"); }).empty (); }, 5000))
		        << u.gui ([] { return left_out_of_session_range ("Keys"); });
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-session-range.png");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, steps));
	EXPECT_NE (std::string::npos, test_support::read_file (home.home () + "/song/song.praxel").find ("IsSessionRange"))
	        << "the saved session has no session range";
}
