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
	TriggerEntry* e = first_strip_slot (slot);
	VELMOR::TriggerPtr t = e ? e->trigger () : VELMOR::TriggerPtr ();
	return t && t->has_data () ? t->name () : std::string ();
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
	ASSERT_EQ (g_mkdir_with_parents (home.path ("data/praxel0/Clips").c_str (), 0755), 0);
	const std::string clip = home.path ("data/praxel0/Clips/loop.wav");
	ASSERT_TRUE (write_stereo_tone (clip, 2.0, 440, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session", [&] { return u.main_window_title ().compare (0, 5, "menus") == 0; }));
		std::string const dialog = "Add Track/Bus/VCA";
		ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click (Look::text ("Show on Cue Page").in (dialog)));
		ASSERT_TRUE (choose_stereo_input (u, dialog));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("the strip", [&] { return u.gui ([] { return slot_shown (first_strip_slot (1)); }); }));
		ASSERT_TRUE (u.wait_until ("the clip in the picker", [&] {
			return u.gui ([&] { return cue_page ()->clip_picker ().listed_files () == std::vector<std::string> { clip }; });
		}));

		/* the clip from the picker onto slots A and B */
		Area const row = u.gui ([] {
			Gtk::TreeView& v = cue_page ()->clip_picker ().view ();
			Gdk::Rectangle cell;
			v.get_cell_area (Gtk::TreePath ("0"), *v.get_column (0), cell);
			int wx = 0, wy = 0;
			v.convert_bin_window_to_widget_coords (cell.get_x (), cell.get_y (), wx, wy);
			return on_screen (GTK_WIDGET (v.gobj ()), Area { wx + 4, wy, std::max (1, cell.get_width () - 8), std::max (1, cell.get_height ()) });
		});
		ASSERT_FALSE (row.empty ());
		Area const a = u.gui ([] { return slot_on_screen (first_strip_slot (0)); });
		Area const b = u.gui ([] { return slot_on_screen (first_strip_slot (1)); });
		ASSERT_FALSE (a.empty () || b.empty ());
		u.drag_points (row.centre (), a.centre ());
		ASSERT_TRUE (u.wait_until ("slot A holds the clip", [&] { return u.gui ([] { return held (0); }) == "loop"; }));
		u.drag_points (row.centre (), b.centre ());
		ASSERT_TRUE (u.wait_until ("slot B holds the clip", [&] { return u.gui ([] { return held (1); }) == "loop"; }));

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

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("saved", [&] { return u.gui ([] { return !program_session ()->dirty (); }); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "menus" }, steps));

	/* in the saved session: one slot with the clip, jumping to cue C ("7 0x4") */
	const std::string saved = test_support::read_file (home.home () + "/menus/menus.praxel");
	size_t named = 0;
	for (size_t i = saved.find ("<Trigger "); i != std::string::npos; i = saved.find ("<Trigger ", i + 1)) {
		const std::string node = saved.substr (i, saved.find ("/>", i) - i);
		if (node.find ("name=\"loop\"") != std::string::npos) {
			++named;
			EXPECT_NE (node.find ("follow-action-0=\"7 0x4\""), std::string::npos) << node;
		}
	}
	EXPECT_EQ (named, 1u);
}
