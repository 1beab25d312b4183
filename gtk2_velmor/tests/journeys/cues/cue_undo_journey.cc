/* The cue page's set-alls are undone with the keys, on the cue page: three
 * tracks added, the Cues tab (the main window stays on the 1600 px screen,
 * its "Right" and "Edges" buttons in sight), the first strip's stop button's
 * right-click menu sets every slot's quantisation to "1/4"; Ctrl+Z takes it
 * back, Ctrl+Shift+Z makes it again and Ctrl+Z takes it back once more, all
 * by keys on the cue page; Ctrl+S saves the session with the old
 * quantisation. */

#include <gtkmm/spinbutton.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "shared_widgets/fitted_canvas_widget.h"
#include "pages/cues/trigger_strip.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

/* GUI thread: the quantisation of slot `slot` of the first cue strip's
 * track as bars, beats and ticks ("" without one) */
std::string
first_strip_quantization (uint32_t slot)
{
	TriggerPage* p = cue_page ();
	if (!p || p->shown_strips ().empty ()) {
		return std::string ();
	}
	std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (p->shown_strips ().front ()->route ());
	VELMOR::TriggerPtr tr = t && t->triggerbox () ? t->triggerbox ()->trigger (slot) : VELMOR::TriggerPtr ();
	if (!tr) {
		return std::string ();
	}
	Temporal::BBT_Offset const q = tr->quantization ();
	return std::to_string (q.bars) + "|" + std::to_string (q.beats) + "|" + std::to_string (q.ticks);
}

} // namespace

TEST (Journeys, ASetAllOnTheCuePageIsUndoneAndRedoneWithTheKeysThere)
{
	JourneyHome home ("cueundo");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "undo"));
		/* three tracks for the cue page, from the add-track dialog */
		ASSERT_TRUE (add_cue_page_tracks (u, 3, false));
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("three cue strips", [&] { return u.gui ([] { return cue_page () && cue_page ()->shown_strips ().size () == 3; }); }));
		ASSERT_TRUE (u.wait_until ("the cue page", [&] { return u.gui ([] { return cue_page ()->contents ().get_mapped (); }); }));

		/* the page fits the screen: the window, and the attachment buttons at its right */
		EXPECT_LE (u.gui ([] {
			int x = 0, y = 0;
			VELMOR_UI::theVelmorUI->main_window_ref ().get_position (x, y);
			return x + VELMOR_UI::theVelmorUI->main_window_ref ().get_width ();
		}), 1600);
		for (char const* b : { "Right", "Edges" }) {
			Area const a = u.area_of (Look::text (b).in_main_window ());
			EXPECT_FALSE (a.empty ()) << b;
			EXPECT_LE (a.x + a.width, 1600) << b << " is cut off";
		}
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-page-three-strips.png"));

		std::string const old_q = u.gui ([] { return first_strip_quantization (5); });
		ASSERT_EQ (old_q, "1|0|0");

		/* "Set All Quantizations..." > "1/4" from the first strip's stop button */
		Area const stop = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->shown_strips ().front ()->stop_button_canvas ().gobj ())); });
		ASSERT_FALSE (stop.empty ());
		u.click_point (stop.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Set All Quantizations...", "1/4" }));
		ASSERT_TRUE (u.wait_until ("every slot on 1/4", [&] { return u.gui ([] { return first_strip_quantization (5); }) == "0|1|0"; }));

		/* the keys, on the cue page */
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the old quantisation back", [&] { return u.gui ([] { return first_strip_quantization (5); }) == old_q; }));
		ASSERT_TRUE (u.key ("<Control><Shift>z"));
		ASSERT_TRUE (u.wait_until ("1/4 again", [&] { return u.gui ([] { return first_strip_quantization (5); }) == "0|1|0"; }));
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the old quantisation back again", [&] { return u.gui ([] { return first_strip_quantization (5); }) == old_q; }));
		EXPECT_TRUE (u.gui ([] { return cue_page ()->contents ().get_mapped (); })) << "the keys left the cue page";

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "undo" }, steps));

	/* every slot of the first track keeps a bar */
	const std::string saved = test_support::read_file (home.home () + "/undo/undo.praxel");
	const size_t box = saved.find ("<Trigger index=\"5\"");
	ASSERT_NE (box, std::string::npos) << "no slot F in the session";
	const std::string node = saved.substr (box, saved.find ("/>", box) - box);
	EXPECT_NE (node.find ("quantization-bars=\"1\""), std::string::npos) << node;
	EXPECT_NE (node.find ("quantization-beats=\"0\""), std::string::npos) << node;
}
