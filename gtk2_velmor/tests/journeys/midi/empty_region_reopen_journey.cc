/* A MIDI region left empty as a user leaves it: a MIDI track, a region drawn
 * on its row with the draw tool and no notes put in; Ctrl+S and quit. The
 * session opened again: the region is back on the track and shown on its
 * row, where it was, as long and named as it was, and no file of the
 * session is missing. */

#include <sstream>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

#include "velmor/media/midi_region.h"
#include "velmor/media/session_media.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* GUI thread: where the region on "Keys" lies, how long it is and its name
 * ("none" while there is none), and the MIDI files the session misses */
std::string
keys_region ()
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
	if (!r) {
		return "none";
	}
	std::ostringstream os;
	os << r->position ().str () << " " << r->length ().str () << " " << r->name () << " missing " << program_session ()->media ().missing_filesources (VELMOR::DataType::MIDI).size ();
	return os.str ();
}

} // namespace

TEST (Journeys, AnEmptyMidiRegionComesBackWithTheSession)
{
	JourneyHome home ("empty-midi");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* what each run saw, told through files (the steps run in the program's process) */
	std::string const told_drawn = home.path ("drawn");
	std::string const told_again = home.path ("reopened");
	Steps const drawing = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/empty-midi-drawn.png");
		test_support::write_file (told_drawn, u.gui ([] { return keys_region (); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, drawing));
	std::string const drawn = test_support::read_file (told_drawn);
	ASSERT_NE (drawn.find (" missing 0"), std::string::npos) << "the steps did not get to the drawn region: " << drawn;

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the MIDI track's row", [&] { return u.gui ([] { return first_midi_row () != nullptr; }); }));
		EXPECT_TRUE (u.wait_until ("the region on the track", [&] { return u.gui ([] { return (bool) midi_region_on ("Keys"); }); }));
		EXPECT_TRUE (u.wait_until ("the region shown on its row", [&] { return u.gui ([] { return !region_view_area (only_region_view ()).empty (); }); }));
		test_support::write_file (told_again, u.gui ([] { return keys_region (); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/empty-midi-reopened.png");
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, reopening));
	EXPECT_EQ (drawn, test_support::read_file (told_again));
}
