/* The grab tool's click on a MIDI track's controller lane: a region drawn
 * on a new MIDI track with the draw tool, the track's pitch-bender lane
 * shown from its header's automation button ("A", "Bender", "Channel 1"),
 * the grab tool from its key, and a click on the lane well past the
 * region's end. The region now ends where the click was; saved with
 * Ctrl+S, the session holds it that long. */

#include <string>

#include "noktal/parameter.h"
#include "temporal/tempo.h"

#include "velmor/control/automation_types.h"
#include "velmor/media/midi_region.h"
#include "velmor/session/session.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_time_axis_view.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

const Noktal::Parameter bender (VELMOR::MidiPitchBenderAutomation, 0, 0);

std::shared_ptr<AutomationTimeAxisView>
bender_lane ()
{
	MidiTimeAxisView* row = first_midi_row ();
	return row ? row->midi_automation_child (bender) : std::shared_ptr<AutomationTimeAxisView> ();
}

} // namespace

TEST (Journeys, TheGrabToolOnAMidiLaneLengthensTheRegionBeforeIt)
{
	JourneyHome home ("midi-lane-grab");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* what the run saw, told through a file (the steps run in the program's process) */
	std::string const told = home.path ("lengthened");
	Steps const steps = [&] (User& u) {
		long long wanted_end = -1;
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		const long long drawn_end = u.gui ([] { return (long long) midi_region_on ("Keys")->end_position ().samples (); });

		ASSERT_TRUE (click_first_track_automation_button (u));
		ASSERT_TRUE (u.popup_entry ({ "Bender" }));
		ASSERT_TRUE (u.popup_entry ({ "Channel 1" }));
		ASSERT_TRUE (u.wait_until ("the bender lane on the screen", [&] { return u.gui ([] { return !lane_area (bender_lane ()).empty (); }); }));

		u.move_pointer (Point { from.x + 5, from.y });
		ASSERT_TRUE (u.key ("g"));
		ASSERT_TRUE (u.wait_until ("the grab tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseObject; }); }));

		/* 200 pixels past the region's end, in the middle of the lane */
		const double spp = u.gui ([] { return program_editor ()->get_current_zoom (); });
		wanted_end = drawn_end + (long long) (200 * spp);
		Point at = u.gui ([&] { return on_editor_row ("Keys", wanted_end); });
		const Area lane = u.gui ([] { return lane_area (bender_lane ()); });
		at.y = lane.y + lane.height / 2;
		u.click_point (at);
		ASSERT_TRUE (u.wait_until ("the region ending at the click", [&] {
			return u.gui ([&] { return std::llabs ((long long) midi_region_on ("Keys")->end_position ().samples () - wanted_end) <= 2 * spp; });
		}));
		const long long shown_length = u.gui ([] { return (long long) midi_region_on ("Keys")->length ().samples (); });
		test_support::write_file (told, std::to_string (shown_length));
		EXPECT_EQ (1u, u.gui ([] { return midi_regions_on ("Keys").size (); })) << "no region drawn where one was lengthened";
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-lane-grab.png");
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, steps));
	const long long shown_length = std::atoll (test_support::read_file (told).c_str ());
	ASSERT_GT (shown_length, 0) << "the steps did not get to the click";

	/* the saved region reaches the click */
	std::vector<std::string> const lengths = saved_region_lengths (home.home () + "/song/song.praxel");
	ASSERT_EQ (1u, lengths.size ());
	EXPECT_EQ (shown_length, samples_of (lengths.front ())) << lengths.front ();
}
