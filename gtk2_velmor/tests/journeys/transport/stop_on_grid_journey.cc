/* A stop on the grid, as a user asks for it: the editor's "1/4 Note" grid
 * chosen, Preferences > Transport's "Stop transport using the current grid
 * (if any)" ticked, the transport rolled and stopped with the space bar: it
 * rolls on to the next beat and stops there (120 bpm, a beat half a
 * second), read from the program's session. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/treeview.h>

#include "editor_steps.h"
#include "journey.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "editing/context/editing.h"
#include "editing/editor/editor.h"

using namespace journey;

TEST (Journeys, AStopWithStopOnGridRollsOnToTheNextBeat)
{
	JourneyHome home ("stopgrid");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "stopgrid"));
		auto playhead = [&u] { return u.gui ([] { return program_session ()->transport_sample (); }); };
		auto rolling = [&u] { return u.gui ([] { return program_session ()->transport_rolling (); }); };
		VELMOR::samplecnt_t const beat = u.gui ([] { return program_session ()->nominal_sample_rate (); }) / 2;

		ASSERT_TRUE (u.click (Look::text ("No Grid").in_main_window ()));
		ASSERT_TRUE (u.popup_entry ({ "1/4 Note" }));
		ASSERT_TRUE (u.wait_until ("the beat grid", [&] { return u.gui ([] { return program_editor ()->grid_type () == Editing::GridTypeBeat; }); }));

		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Transport"));
		ASSERT_TRUE (u.click (Look::text ("Stop transport using the current grid (if any)").is<Gtk::CheckButton> ().in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the option on", [&] { return u.gui ([] { return VELMOR::Config->get_stop_on_grid (); }); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		ASSERT_TRUE (u.wait_for (Look::text ("1/4 Note").in_main_window ()));

		ASSERT_TRUE (u.key ("space"));
		/* past the first beat, and off it */
		ASSERT_TRUE (u.wait_until ("rolling past the first beat", [&] { return rolling () && playhead () > beat + beat / 8; }));
		VELMOR::samplepos_t const asked = playhead ();
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("stopped", [&] { return !rolling (); }));
		VELMOR::samplepos_t const at = playhead ();
		EXPECT_EQ (0, at % beat) << at << " is on no beat";
		EXPECT_GT (at, asked) << "rolled on from where the stop was asked";
		/* the first beat after the key (a loaded machine may take it a little later) */
		EXPECT_LE (at, (asked / beat + 2) * beat);
		/* the grid's rulers shown changed the session: a question about
		 * unsaved changes is answered "Just quit" */
		ASSERT_TRUE (u.key ("<Control>q"));
		ASSERT_TRUE (u.wait_until ("the program ending or asking", [&] { return !u.program_running () || u.window_shown ("Unsaved Session"); }, 30000));
		if (u.program_running () && u.window_shown ("Unsaved Session")) {
			ASSERT_TRUE (u.click (Look::text ("Just quit").in ("Unsaved Session")));
		}
		ASSERT_TRUE (u.wait_for_exit (30000));
	};
	EXPECT_TRUE (run_program (home, { "-N", "stopgrid" }, steps));
}
