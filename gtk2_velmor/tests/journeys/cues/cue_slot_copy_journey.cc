/* A clip copied from slot to slot as a user copies it: two tracks added for
 * the cue page, a WAV of the clip library dragged from the clip picker onto
 * the first track's slot A, its launch style set to "Gate" from the launch
 * button's menu; slot A dragged onto the second track's slot C: that slot
 * holds the clip with the "Gate" launch style, slot A keeps it. Ctrl+S
 * saves both. */

#include <glib/gstdio.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_strip.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* GUI thread: slot `slot` of the cue page's strip `strip` (left to right) */
TriggerEntry*
strip_slot (size_t strip, uint32_t slot)
{
	TriggerPage* p = cue_page ();
	if (!p || p->shown_strips ().size () <= strip || p->shown_strips ()[strip]->entries ().size () <= slot) {
		return nullptr;
	}
	return p->shown_strips ()[strip]->entries ()[slot];
}

/* GUI thread: what the slot holds, "" when empty */
std::string
held (size_t strip, uint32_t slot)
{
	return held_clip (strip_slot (strip, slot));
}

} // namespace

TEST (Journeys, DragAClipFromOneSlotToAnotherTracksSlotCopiesItWithItsSettings)
{
	JourneyHome home ("cuecopy");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_EQ (g_mkdir_with_parents ((home.program_data () + "/Clips").c_str (), 0755), 0);
	const std::string clip = (home.program_data () + "/Clips/hit.wav");
	ASSERT_TRUE (write_stereo_tone (clip, 2.0, 440, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "copy"));
		ASSERT_TRUE (add_cue_page_tracks (u, 2, true));

		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("two strips", [&] { return u.gui ([] { return slot_shown (strip_slot (1, 2)); }); }));
		ASSERT_TRUE (list_the_clip_library (u));
		ASSERT_TRUE (u.wait_until ("the clip in the picker", [&] {
			return u.gui ([&] { return cue_page ()->clip_picker ().listed_files () == std::vector<std::string> { clip }; });
		}));

		/* the clip from the picker onto slot A of the first track */
		ASSERT_TRUE (drag_the_first_picked_clip_onto_slot (u, 0));
		Area const a = u.gui ([] { return slot_on_screen (strip_slot (0, 0)); });
		ASSERT_TRUE (u.wait_until ("slot A holds the clip", [&] { return u.gui ([] { return held (0, 0); }) == "hit"; }));

		/* "Gate" from its launch button's menu */
		Area const launch = u.gui ([] {
			return launch_button_on_screen (strip_slot (0, 0));
		});
		u.click_point (launch.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Launch Style...", "Gate" }));
		ASSERT_TRUE (u.wait_until ("slot A on Gate", [&] {
			return u.gui ([] { return strip_slot (0, 0)->trigger ()->launch_style () == VELMOR::Trigger::Gate; });
		}));

		/* slot A dragged by its name onto the second track's slot C */
		Area const c = u.gui ([] { return slot_on_screen (strip_slot (1, 2)); });
		u.drag_points (a.centre (), c.centre ());
		ASSERT_TRUE (u.wait_until ("slot C of the second track holds the clip", [&] { return u.gui ([] { return held (1, 2); }) == "hit"; }));
		EXPECT_EQ (u.gui ([] { return strip_slot (1, 2)->trigger ()->launch_style (); }), VELMOR::Trigger::Gate);
		EXPECT_EQ (u.gui ([] { return held (0, 0); }), "hit") << "slot A keeps its clip";
		EXPECT_EQ (u.gui ([] { return held (1, 0) + held (1, 1) + held (1, 3); }), "") << "only slot C took it";
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-slot-copied.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "copy" }, steps));

	/* both slots in the saved session: the second track's slot C with "Gate" (2) */
	const std::string saved = test_support::read_file (home.home () + "/copy/copy.praxel");
	std::vector<std::string> const named = saved_triggers_named (saved, "hit");
	for (std::string const& node : named) {
		EXPECT_NE (node.find ("launch-style=\"2\""), std::string::npos) << node;
	}
	EXPECT_EQ (named.size (), 2u);
}
