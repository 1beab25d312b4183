/* What the start leaves out of the first window, reached for as soon as the
 * window is there: the properties rows of the editor and of the mixer, which
 * start hidden, build the master's console strip and its inserts' list when
 * they first show, and the session stays clean. */

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/session.h"

#include "editing/editor/editor.h"
#include "editing/properties/route_properties_box.h"
#include "editing/properties/selection_properties_box.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"

using namespace journey;

namespace {

/* GUI thread: the editor's properties row's route box */
RoutePropertiesBox*
editor_route_box ()
{
	Editor* e = program_editor ();
	return e ? e->selection_properties_box ().route_box () : nullptr;
}

/* GUI thread: the mixer's properties pane's route box */
RoutePropertiesBox*
mixer_route_box ()
{
	return Mixer_UI::instance ()->properties_box ().route_box ();
}

/* GUI thread: the box shows the master bus with its inserts' list */
bool
shows_the_master (RoutePropertiesBox* b)
{
	if (!b || !b->get_mapped () || b->route () != program_session ()->master_out ()) {
		return false;
	}
	ProcessorBox* p = b->insert_box ();
	return p && p->get_mapped ();
}

} // namespace

TEST (Journeys, TheEditorsPropertiesShownAtOnceShowTheMastersStripWithItsInserts)
{
	JourneyHome home ("firstprops");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "firstprops"));
		/* hidden at start: the row's strip is not built yet */
		EXPECT_FALSE (u.gui ([] { return editor_route_box () && editor_route_box ()->route (); })) << "a strip built for a hidden row";
		/* the first thing the user does: the page's "Btm" switch */
		ASSERT_TRUE (u.click (Look::action ("Editor/show-editor-props").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the master with its inserts in the properties row", [&] { return u.gui ([] { return shows_the_master (editor_route_box ()); }); }));
		Area const row = u.gui ([] { return on_screen (GTK_WIDGET (editor_route_box ()->gobj ())); });
		EXPECT_TRUE (u.wait_until ("the row drawn", [&] { return u.drawn_fraction (row) > 0.05; }));
		/* a view built later changes nothing in the session: it stays clean */
		EXPECT_EQ (0u, u.main_window_title ().find ("firstprops")) << u.main_window_title ();
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "firstprops" }, steps));
}

TEST (Journeys, TheMixerShownAtOnceShowsTheMastersStripInItsPropertiesPane)
{
	JourneyHome home ("firstmixprops");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "firstmixprops"));
		EXPECT_FALSE (u.gui ([] { return mixer_route_box ()->route () != nullptr; })) << "a strip built for a hidden pane";
		/* the first thing the user does: Alt+M, the mixer, whose properties
		 * pane shows from the start */
		ASSERT_TRUE (u.key ("<Alt>m"));
		ASSERT_TRUE (u.wait_until ("the master with its inserts in the mixer's pane", [&] { return u.gui ([] { return shows_the_master (mixer_route_box ()); }); }));
		Area const pane = u.gui ([] { return on_screen (GTK_WIDGET (mixer_route_box ()->gobj ())); });
		EXPECT_TRUE (u.wait_until ("the pane drawn", [&] { return u.drawn_fraction (pane) > 0.05; }));
		EXPECT_EQ (0u, u.main_window_title ().find ("firstmixprops")) << u.main_window_title ();
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "firstmixprops" }, steps));
}
