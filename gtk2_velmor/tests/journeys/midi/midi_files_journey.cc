/* Two MIDI regions drawn one after the other on a track, as a user sketches
 * a part: each gets a MIDI file of its own, though the first has no notes
 * yet (and so no file on the disk); a note drawn into the second is in the
 * second's file after Ctrl+S and quitting, and that file is still there:
 * the first region's empty file, dropped on the way out, does not take it
 * away. */

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"
#include "midi_steps.h"
#include "sound_file.h"

#include "velmor/media/file_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"

#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

/* the file a region's MIDI source writes */
std::string
file_of (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	std::shared_ptr<VELMOR::FileSource> fs = r ? std::dynamic_pointer_cast<VELMOR::FileSource> (r->midi_source (0)) : nullptr;
	return fs ? fs->path () : std::string ();
}

size_t
notes_of (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	std::shared_ptr<VELMOR::MidiModel> m = r ? r->model () : nullptr;
	return m ? m->notes ().size () : 0;
}

} // namespace

TEST (Journeys, EachDrawnMidiRegionKeepsAFileOfItsOwn)
{
	JourneyHome home ("midifiles");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* the steps run in the program's process: what they read is told through a file */
	std::string const told = home.path ("second-file");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "sketch"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		/* a second region further on, with the draw tool still in hand */
		u.drag_points (Point { from.x + 500, from.y }, Point { from.x + 800, from.y });
		ASSERT_TRUE (u.wait_until ("a second MIDI region drawn", [&] { return u.gui ([] { return midi_regions_on ("Keys").size (); }) == 2; }, 5000));
		std::string const first = u.gui ([] { return file_of (midi_regions_on ("Keys")[0]); });
		std::string const second = u.gui ([] { return file_of (midi_regions_on ("Keys")[1]); });
		ASSERT_FALSE (first.empty () || second.empty ());
		EXPECT_NE (first, second) << "both regions write " << first;

		/* a note drawn into the second region */
		u.click_point (Point { from.x + 650, from.y });
		ASSERT_TRUE (u.wait_until ("a note in the second region", [&] { return u.gui ([] { return notes_of (midi_regions_on ("Keys")[1]); }) == 1; }, 5000));
		EXPECT_EQ (u.gui ([] { return notes_of (midi_regions_on ("Keys")[0]); }), 0u) << "the first region stays empty";

		test_support::write_file (told, second);
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "sketch" }, steps));

	std::string const second = test_support::read_file (told);
	ASSERT_FALSE (second.empty ());
	EXPECT_TRUE (g_file_test (second.c_str (), G_FILE_TEST_EXISTS)) << second << " is gone after quitting";
	EXPECT_EQ (note_ons (second).size (), 1u) << "the second region's note in its file";
}
