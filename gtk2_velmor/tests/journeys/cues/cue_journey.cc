/* Clip launching as a user launches: a track added for the cue page, the
 * Cues tab, a WAV of the clip library dragged from the clip picker onto the
 * track's slot A, its launch button clicked and the transport rolled: the
 * clip sounds at the outputs. Saved with Ctrl+S, slot A holds the clip in
 * the session file. */

#include <cmath>

#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/meter.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_strip.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

std::shared_ptr<VELMOR::Trigger>
first_track_slot (uint32_t slot)
{
	if (!program_session ()) {
		return nullptr;
	}
	std::shared_ptr<VELMOR::RouteList> tracks = program_session ()->get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->triggerbox ()) {
			return t->triggerbox ()->trigger (slot);
		}
	}
	return nullptr;
}

/* GUI thread: the peak level (dBFS) the cue track's own meter reads on
 * its first channel; -inf without one */
float
cue_track_level ()
{
	if (!program_session ()) {
		return -INFINITY;
	}
	std::shared_ptr<VELMOR::RouteList> tracks = program_session ()->get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->triggerbox () && t->peak_meter ()) {
			return t->peak_meter ()->meter_level (0, VELMOR::MeterPeak);
		}
	}
	return -INFINITY;
}

} // namespace

TEST (Journeys, DragAClipOntoASlotLaunchItAndSave)
{
	JourneyHome home ("cues");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* a clip in the clip library, chosen in the picker's folder dropdown */
	const std::string clip = clip_in_the_library (home, "loop.wav", 4.0, 440);
	ASSERT_FALSE (clip.empty ());

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "cues"));

		/* a track for the cue page, from the add-track dialog */
		/* a stereo track for the stereo clip (the dialog opens on "Mono") */
		ASSERT_TRUE (add_cue_page_tracks (u, 1, true));

		/* the Cues tab: a strip of sixteen slots, the picker listing the clip */
		ASSERT_TRUE (show_the_cue_strip (u));
		ASSERT_TRUE (list_the_clip_library (u));
		ASSERT_TRUE (picker_lists (u, { clip }));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-page.png"));

		/* the clip dragged from its row onto slot A */
		ASSERT_TRUE (drag_the_first_picked_clip_onto_slot (u, 0));
		ASSERT_TRUE (u.wait_until ("slot A holds the clip", [&] {
			return u.gui ([] { std::shared_ptr<VELMOR::Trigger> t = first_track_slot (0); return t && t->has_data () && t->name () == "loop"; });
		}));
		EXPECT_FALSE (u.gui ([] { return first_track_slot (1)->has_data (); })) << "the drop filled more than slot A";

		/* its launch button, then the transport: the clip plays on the first bar */
		Area const launch = u.gui ([] {
			return launch_button_on_screen (first_strip_slot (0));
		});
		u.click_point (launch.centre ());
		ASSERT_TRUE (u.wait_until ("slot A banged", [&] {
			return u.gui ([] { return first_track_slot (0)->state () != VELMOR::Trigger::Stopped; });
		}));
		ASSERT_TRUE (u.click (Look::action ("Transport/Roll").in_main_window ()));
		/* through the track itself: an audition of the picker's clip reaches
		 * the outputs too, but not the track's meter */
		ASSERT_TRUE (u.wait_until ("the clip on the track", [&] { return u.gui ([] { return cue_track_level (); }) > -12.f; }, 10000));
		ASSERT_TRUE (u.wait_until ("the clip at the outputs", [&] { return u.playback_peak (0) > 0.3f && u.playback_peak (1) > 0.3f; }, 10000));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-page-playing.png"));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "cues" }, steps));

	/* slot A of the track holds the clip in the saved session */
	const std::string saved = test_support::read_file (home.home () + "/cues/cues.praxel");
	const size_t slot = saved.find ("<Trigger index=\"0\"");
	ASSERT_NE (slot, std::string::npos) << "no slot A in the session";
	const size_t end = saved.find ("/>", slot);
	const std::string node = saved.substr (slot, end - slot);
	EXPECT_NE (node.find ("loop.wav"), std::string::npos) << node;
	EXPECT_NE (node.find ("name=\"loop\""), std::string::npos) << node;
}
