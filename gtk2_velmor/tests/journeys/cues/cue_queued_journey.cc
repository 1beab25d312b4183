/* A clip launched while the transport is stopped shows that it waits: a
 * clip dragged from the clip picker onto slot A, its launch button clicked
 * with the transport stopped, and the button's outline is lit on the
 * screen (the slot is about to play) before anything rolls; Play starts
 * the clip, and the outline goes out once it plays. */

#include <cmath>
#include <cstdlib>

#include "journey.h"

#include "velmor/cues/trigger.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "pages/cues/trigger_entry.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* The share of the launch button's outline (the top row of the slot,
 * across the square button at its left, the corners left out) drawn in
 * `colour` (0xRRGGBBAA), within a few levels; NaN when the screen cannot
 * be read there, so that no comparison of it holds. */
double
outline_share_in (User& u, Area const& slot, uint32_t colour)
{
	GdkPixbuf* pb = u.grab (Area { slot.x + 2, slot.y, slot.height - 4, 1 });
	if (!pb) {
		return std::nan ("");
	}
	const int n = gdk_pixbuf_get_n_channels (pb);
	const guchar* p = gdk_pixbuf_get_pixels (pb);
	const int w = gdk_pixbuf_get_width (pb);
	int hits = 0;
	for (int x = 0; x < w; ++x) {
		const guchar* px = p + x * n;
		if (std::abs (px[0] - (int) (colour >> 24)) <= 8 && std::abs (px[1] - (int) ((colour >> 16) & 0xff)) <= 8
		    && std::abs (px[2] - (int) ((colour >> 8) & 0xff)) <= 8) {
			++hits;
		}
	}
	g_object_unref (pb);
	return w > 0 ? (double) hits / w : std::nan ("");
}

} // namespace

TEST (Journeys, AClipLaunchedWithTheTransportStoppedShowsItWaitsUntilPlayStartsIt)
{
	JourneyHome home ("cue-queued");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string clip = clip_in_the_library (home, "loop.wav", 4.0, 440);
	ASSERT_FALSE (clip.empty ());

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "cues"));
		ASSERT_TRUE (add_cue_page_tracks (u, 1, true));
		ASSERT_TRUE (show_the_cue_strip (u));
		ASSERT_TRUE (list_the_clip_library (u));
		ASSERT_TRUE (picker_lists (u, { clip }));

		ASSERT_TRUE (drag_the_first_picked_clip_onto_slot (u, 0));
		Area const slot = u.gui ([] { return slot_on_screen (first_strip_slot (0)); });
		ASSERT_FALSE (slot.empty ());

		const uint32_t lit = u.gui ([] { return UIConfiguration::instance ().color ("neutral:foreground"); });
		Area const launch = u.gui ([] { return launch_button_on_screen (first_strip_slot (0)); });
		ASSERT_FALSE (launch.empty ());
		EXPECT_LT (outline_share_in (u, slot, lit), 0.5) << "the launch button is lit before the launch";

		/* launched with the transport stopped, the pointer then moved off the
		 * button (its hover light is not the queued state) */
		u.click_point (launch.centre ());
		u.move_pointer (Point { slot.x + slot.width / 2, slot.y + slot.height * 4 });
		ASSERT_TRUE (u.wait_until ("the slot waits to start", [&] {
			return u.gui ([] { return first_strip_slot (0)->trigger ()->state () == VELMOR::Trigger::WaitingToStart; });
		}));
		EXPECT_TRUE (u.wait_until ("the launch button's outline lit", [&] { return outline_share_in (u, slot, lit) > 0.9; }, 5000))
		        << "a slot launched with the transport stopped shows no queued state";
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-slot-queued.png"));
		EXPECT_FALSE (u.gui ([] { return program_session ()->transport_rolling (); })) << "the launch rolled the transport";

		/* Play: the clip plays and its outline goes out */
		ASSERT_TRUE (u.click (Look::action ("Transport/Roll").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the clip playing", [&] {
			return u.gui ([] { return (int) first_strip_slot (0)->trigger ()->state () >= VELMOR::Trigger::Running; });
		}, 10000));
		EXPECT_TRUE (u.wait_until ("the outline out while the clip plays", [&] { return outline_share_in (u, slot, lit) < 0.5; }, 5000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "cues" }, steps));
}
