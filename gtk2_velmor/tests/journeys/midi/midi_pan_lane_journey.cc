/* A MIDI track's pan lane as a user shows it: a MIDI track with the test
 * drum box as its instrument (stereo out, so the track pans), its header's
 * automation button "A" and the menu's "Pan" entry: the pan lane shows
 * below the row; Ctrl+S and quit. The saved session keeps the lane shown. */

#include <algorithm>
#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "zelt/string_convert.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/midi/midi_time_axis_view.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

/* GUI thread: the first MIDI row's pan lane, shown on the screen */
bool
pan_lane_shown ()
{
	MidiTimeAxisView* row = first_midi_row ();
	std::shared_ptr<VELMOR::AutomationControl> az = row && row->route () ? row->route ()->pan_azimuth_control () : std::shared_ptr<VELMOR::AutomationControl> ();
	std::shared_ptr<AutomationTimeAxisView> lane = az ? row->automation_child (az->id ()) : std::shared_ptr<AutomationTimeAxisView> ();
	return lane && lane->marked_for_display () && !lane->hidden () && lane->controls_event_box ().get_mapped ();
}

} // namespace

TEST (Journeys, AMidiTracksPanLaneShownFromItsAutomationMenu)
{
	LV2PathAs drums (PRAXEL_BUILD_DIR "/libs/velmor/test-lv2"); /* the engine's test instruments in place of the system's plug-ins */
	JourneyHome home ("midi-pan-lane");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* the id of the track's pan position, told through a file (the steps run
	 * in the program's process) */
	std::string const told_id = home.path ("track-id");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "band"));
		/* a MIDI track with the drum box, chosen in the dialog's instrument choice */
		ASSERT_TRUE (add_midi_track_with_instrument (u, "Peer Drum Box", "urn:peer-audio:lv2:drums"));
		ASSERT_TRUE (u.wait_until ("the MIDI track's row", [&] { return u.gui ([] { return first_midi_row () != nullptr; }); }));
		ASSERT_TRUE (u.wait_until ("the track pans", [&] { return u.gui ([] { return (bool) first_midi_row ()->route ()->panner (); }); }));
		/* the instrument's window opens as it ships: closed, out of the way */
		if (u.wait_until ("the instrument's window", [&] { return u.gui ([] { return instrument_window () != nullptr; }); }, 5000)) {
			std::string const title = u.gui ([] { return std::string (instrument_window ()->get_title ()); });
			ASSERT_TRUE (u.close_window (title));
			ASSERT_TRUE (u.wait_until ("the instrument's window closed", [&] { return u.gui ([] { return instrument_window () == nullptr; }); }));
		}
		test_support::write_file (told_id, u.gui ([] { return first_midi_row ()->route ()->pan_azimuth_control ()->id ().to_s (); }));
		ASSERT_FALSE (u.gui ([] { return pan_lane_shown (); })) << "the pan lane starts hidden";

		/* the header's automation button, its "Pan" entry */
		ASSERT_TRUE (click_first_track_automation_button (u));
		ASSERT_TRUE (u.popup_entry ({ "Pan" }));
		ASSERT_TRUE (u.wait_until ("the pan lane below the row", [&] { return u.gui ([] { return pan_lane_shown (); }); }));
		if (the_splash_gone (u)) {
			u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-pan-lane-shown.png");
		}

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "band" }, steps));

	std::string const id = test_support::read_file (told_id);
	ASSERT_FALSE (id.empty ()) << "the steps did not get to the track";
	std::string const xml = test_support::read_file (home.home () + "/band/band.praxel");
	/* the lane of the track's pan position, kept by the pan control's id */
	std::string::size_type const at = xml.find ("<Object id=\"automation " + id + "\"");
	ASSERT_NE (std::string::npos, at) << "the saved session has no pan lane of the track";
	bool shown = false;
	EXPECT_TRUE (ZELT::string_to_bool (attribute_at (xml, at, "visible"), shown));
	EXPECT_TRUE (shown) << "the saved pan lane is hidden";
}
