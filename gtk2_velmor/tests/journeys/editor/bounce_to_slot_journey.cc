/* Bouncing a range into a clip slot, as a user who sweeps a beat and a half
 * of a track with the range tool: a right click inside the range, its
 * "Bounce", the prompt's "Bounce to Trigger Slot:" ticked and "Bounce". The
 * slot takes the clip under the prompt's name, and the saved session gives
 * the clip the tempo it was rendered at (120), not one its length suggests
 * (a beat and a half is no power of two of beats: 80 or 160). */

#include <cstdlib>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"

#include <gtkmm/checkbutton.h>

using namespace journey;

namespace {

/* GUI thread: the time selection's end in samples (0: none) */
long long
selected_end ()
{
	Selection& sel = program_editor ()->get_selection ();
	return sel.time.empty () ? 0 : (long long) sel.time.end_sample ();
}

} // namespace

TEST (Journeys, ARangeBouncedIntoAClipSlotKeepsItsTempo)
{
	JourneyHome home ("bounce-slot");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "bounce"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		Area const frame = u.gui ([] { return region_view_area (only_region_view ()); });
		ASSERT_FALSE (frame.empty ());
		int const y = frame.y + frame.height / 2;

		/* the range tool: a sweep on the track from 1 s to 1.75 s */
		ASSERT_TRUE (u.click (Look::tooltip ("Range Mode (select time ranges)").in_main_window ()));
		u.drag_points (Point { u.gui ([] { return timeline_x (48000); }), y }, Point { u.gui ([] { return timeline_x (84000); }), y });
		ASSERT_TRUE (u.wait_until ("a range selected", [&] { return u.gui ([] { return selected_end (); }) > 0; }, 5000));

		u.click_point (Point { u.gui ([] { return timeline_x (66000); }), y }, 3);
		ASSERT_TRUE (u.popup_entry ({ "Bounce" })) << "the range's menu has no \"Bounce\"";
		ASSERT_TRUE (u.wait_until ("the bounce prompt", [&] { return !u.area_of (Look::text ("Bounce to Trigger Slot:")).empty (); }, 10000));
		ASSERT_TRUE (u.click (Look::text ("Bounce to Trigger Slot:")));
		ASSERT_TRUE (u.click (Look::text ("Bounce").is<Gtk::Button> ()));
		ASSERT_TRUE (u.wait_until ("the prompt gone", [&] { return u.area_of (Look::text ("Bounce to Trigger Slot:")).empty (); }, 10000));

		ASSERT_TRUE (save_with_the_keys (u));
		std::string const file = home.home () + "/bounce/bounce.praxel";
		std::vector<std::string> clips;
		ASSERT_TRUE (u.wait_until ("the clip in the saved session", [&] {
			clips = saved_triggers_named (test_support::read_file (file), "Bounced");
			return clips.size () == 1;
		}, 10000)) << clips.size () << " slots named \"Bounced\"";
		std::string const tempo = attribute_at (clips.front (), 0, "segment-tempo");
		ASSERT_FALSE (tempo.empty ()) << "the clip has no tempo of its own: " << clips.front ();
		EXPECT_NEAR (120.0, std::atof (tempo.c_str ()), 1e-6) << clips.front ();
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "bounce" }, steps));
}
