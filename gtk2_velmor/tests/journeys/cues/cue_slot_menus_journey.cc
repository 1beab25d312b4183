/* A slot's follow button and name as a user clicks them: a track added for
 * the cue page, a WAV of the clip library dragged from the clip picker onto
 * slots A and B; a left click on slot A's follow button opens the follow
 * actions, where "Jump" then "C" makes slot A jump to cue C when it has
 * played; a right click on slot B's name selects slot B and opens its menu;
 * the delete click (Shift and the right button) on slot B's name empties
 * it. Ctrl+S saves: slot A holds the clip and its jump, slot B nothing. */

#include <glib/gstdio.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/cues/trigger.h"
#include "velmor/session/session.h"

#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_entry.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* GUI thread: what slot `slot` of the first strip holds, "" when empty */
std::string
held (uint32_t slot)
{
	return held_clip (first_strip_slot (slot));
}

/* the middle of the square at a slot's right end, and of its name */
Point
follow_button (Area const& slot)
{
	return Point { slot.x + slot.width - slot.height / 2, slot.y + slot.height / 2 };
}

} // namespace

TEST (Journeys, ASlotsFollowButtonOpensTheFollowActionsAndTheDeleteClickEmptiesIt)
{
	JourneyHome home ("cuemenus");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_EQ (g_mkdir_with_parents ((home.program_data () + "/Clips").c_str (), 0755), 0);
	const std::string clip = (home.program_data () + "/Clips/loop.wav");
	ASSERT_TRUE (write_stereo_tone (clip, 2.0, 440, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "menus"));
		ASSERT_TRUE (add_cue_page_tracks (u, 1, true));

		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("the strip", [&] { return u.gui ([] { return slot_shown (first_strip_slot (1)); }); }));
		ASSERT_TRUE (list_the_clip_library (u));
		ASSERT_TRUE (u.wait_until ("the clip in the picker", [&] {
			return u.gui ([&] { return cue_page ()->clip_picker ().listed_files () == std::vector<std::string> { clip }; });
		}));

		/* the clip from the picker onto slots A and B */
		ASSERT_TRUE (drag_the_first_picked_clip_onto_slot (u, 0));
		ASSERT_TRUE (u.wait_until ("slot A holds the clip", [&] { return u.gui ([] { return held (0); }) == "loop"; }));
		ASSERT_TRUE (drag_the_first_picked_clip_onto_slot (u, 1));
		ASSERT_TRUE (u.wait_until ("slot B holds the clip", [&] { return u.gui ([] { return held (1); }) == "loop"; }));
		Area const a = u.gui ([] { return slot_on_screen (first_strip_slot (0)); });
		Area const b = u.gui ([] { return slot_on_screen (first_strip_slot (1)); });
		ASSERT_FALSE (a.empty () || b.empty ());

		/* a left click on slot A's follow button: the follow actions */
		u.click_point (follow_button (a));
		ASSERT_TRUE (u.popup_entry ({ "Jump", "C" }));
		ASSERT_TRUE (u.wait_until ("slot A jumps to cue C", [&] {
			return u.gui ([] { return first_strip_slot (0)->trigger ()->follow_action0 () == VELMOR::FollowAction::jump_to (2); });
		}));

		/* a right click on slot B's name selects it and opens its menu */
		u.click_point (b.centre (), 3);
		ASSERT_TRUE (u.wait_until ("slot B's menu", [&] {
			return u.gui ([] { return first_strip_slot (1)->menu () && first_strip_slot (1)->menu ()->get_mapped (); });
		}));
		EXPECT_TRUE (u.gui ([] { return PublicEditor::instance ()->get_selection ().first_trigger (*program_session ()) == first_strip_slot (1)->trigger (); }));
		u.gui ([] {
			first_strip_slot (1)->menu ()->popdown ();
			return true;
		});
		ASSERT_TRUE (u.wait_until ("the menu gone", [&] { return u.gui ([] { return !first_strip_slot (1)->menu ()->get_mapped (); }); }));

		/* the delete click on slot B's name */
		u.click_point (b.centre (), 3, 1, "<Shift>");
		ASSERT_TRUE (u.wait_until ("slot B empty", [&] { return u.gui ([] { return held (1); }).empty (); }));
		EXPECT_EQ (u.gui ([] { return held (0); }), "loop") << "slot A keeps its clip";
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-slot-menus.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "menus" }, steps));

	/* in the saved session: one slot with the clip, jumping to cue C ("7 0x4") */
	const std::string saved = test_support::read_file (home.home () + "/menus/menus.praxel");
	std::vector<std::string> const named = saved_triggers_named (saved, "loop");
	for (std::string const& node : named) {
		EXPECT_NE (node.find ("follow-action-0=\"7 0x4\""), std::string::npos) << node;
	}
	EXPECT_EQ (named.size (), 1u);
}
