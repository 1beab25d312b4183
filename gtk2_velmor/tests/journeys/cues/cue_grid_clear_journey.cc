/* The cue grid as a user fills and clears it: a WAV of the clip library
 * dragged from the clip picker onto the empty area right of the strips
 * makes a new track holding it in slot A (the clip heard from the press on
 * its row stops as the drag ends); the grid's stop button's right
 * click menu, "Clear All...", empties every slot; Ctrl+Z in the editor
 * brings the clip back in one step, and Ctrl+S saves it in the session. */

#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "pages/cues/cue_master.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* GUI thread: slot A of every cue track: "beat" when it holds the clip
 * (named after its file), its name when it holds another, "" when empty */
std::vector<std::string>
first_slots ()
{
	std::vector<std::string> v;
	if (!program_session ()) {
		return v;
	}
	std::shared_ptr<VELMOR::RouteList> tracks = program_session ()->get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->triggerbox () && t->presentation_info ().trigger_track ()) {
			std::shared_ptr<VELMOR::Trigger> s = t->triggerbox ()->trigger (0);
			const std::string name = s && s->has_data () ? s->name () : std::string ();
			v.push_back (name.compare (0, 4, "beat") == 0 ? std::string ("beat") : name);
		}
	}
	return v;
}

} // namespace

TEST (Journeys, AClipDroppedBesideTheStripsMakesATrackAndTheGridsClearAllIsUndone)
{
	JourneyHome home ("cuegrid");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* (long enough to be heard still when the drag is over) */
	const std::string clip = clip_in_the_library (home, "beat.wav", 20.0, 330);
	ASSERT_FALSE (clip.empty ());

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "grid"));
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (list_the_clip_library (u));
		ASSERT_TRUE (picker_lists (u, { clip }));
		ASSERT_TRUE (u.wait_until ("no cue track yet", [&] { return u.gui ([] { return first_slots ().empty (); }); }));

		/* the clip's row dragged onto the empty area */
		Area const row = u.gui ([] { return row_on_screen (cue_page ()->clip_picker ().view (), Gtk::TreePath ("0")); });
		ASSERT_FALSE (row.empty ()) << "the clip's row is not on the screen";
		Look const empty_area = Look::named ("no strips").in_main_window ();
		ASSERT_TRUE (u.wait_for (empty_area));
		Area const drop = u.area_of (empty_area);
		ASSERT_FALSE (drop.empty ());
		u.drag_points (row.centre (), drop.centre ());
		ASSERT_TRUE (u.wait_until ("a new track holding the clip in slot A", [&] {
			return u.gui ([] { return first_slots () == std::vector<std::string> { "beat" }; });
		}, 10000)) << testing::PrintToString (u.gui ([] { return first_slots (); }));
		/* the press on its row played it (Auto-play); the drag's end stopped it */
		EXPECT_TRUE (u.gui ([&] { return cue_page ()->clip_picker ().auditioned (clip); })) << "the clip was never heard";
		EXPECT_TRUE (u.wait_until ("the audition stopped by the drag's end", [&] { return !u.gui ([] { return program_session ()->is_auditioning (); }); }, 3000));

		/* the grid's stop button: "Clear All..." from its menu */
		Area const stop = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->cue_master_canvas ().gobj ())); });
		ASSERT_FALSE (stop.empty ());
		size_t const depth = u.gui ([] { return (size_t) program_session ()->undo_depth (); });
		u.click_point (stop.centre (), 3);
		ASSERT_TRUE (u.click (Look::text ("Clear All...")));
		ASSERT_TRUE (u.wait_until ("every slot empty", [&] { return u.gui ([] { return first_slots () == std::vector<std::string> { "" }; }); }));
		EXPECT_EQ (depth + 1, u.gui ([] { return (size_t) program_session ()->undo_depth (); })) << "clearing is not one undo step";

		/* one undo (Ctrl+Z in the editor) brings the clip back */
		ASSERT_TRUE (u.menu ({ "Window", "Show Editor" }));
		ASSERT_TRUE (u.wait_until ("the editor", [&] { return u.gui ([] { return VELMOR_UI::theVelmorUI->tabbable_by_name ("editor")->contents ().get_mapped (); }); }));
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the clip back in slot A", [&] { return u.gui ([] { return first_slots () == std::vector<std::string> { "beat" }; }); }));
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("the cue page again", [&] { return u.gui ([] { return cue_page ()->contents ().get_mapped (); }); }));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-grid-cleared-and-undone.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "grid" }, steps));

	const std::string saved = test_support::read_file (home.home () + "/grid/grid.praxel");
	const size_t slot = saved.find ("<Trigger index=\"0\"");
	ASSERT_NE (slot, std::string::npos) << "no slot A in the session";
	const std::string node = saved.substr (slot, saved.find ("/>", slot) - slot);
	EXPECT_NE (node.find ("name=\"beat"), std::string::npos) << node;
}
