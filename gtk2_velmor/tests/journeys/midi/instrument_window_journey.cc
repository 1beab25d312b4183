/* A MIDI track added through the add-track dialog with the test drum box
 * chosen as its instrument, and "open-gui-after-creating-instrument-track"
 * on as it ships: the instrument's window opens, though the mixer was never
 * shown, and stays above the main window (a window transient for it), not
 * lost behind it. */

#include <gtkmm/window.h>

#include "editing/editor/editor.h"

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

TEST (Journeys, ANewInstrumentTracksWindowOpensOverTheMainWindow)
{
	LV2PathAs drums (PRAXEL_BUILD_DIR "/libs/velmor/test-lv2"); /* the engine's test instruments in place of the system's plug-ins */
	JourneyHome home ("instrumentwindow");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "band"));
		/* a MIDI track with the drum box, chosen in the dialog's instrument
		 * choice (a new home: the plug-ins are scanned while the program
		 * comes up) */
		ASSERT_TRUE (add_midi_track_with_instrument (u, "Peer Drum Box", "urn:peer-audio:lv2:drums"));
		ASSERT_TRUE (u.wait_until ("the instrument's window", [&] { return u.gui ([] { return instrument_window () != nullptr; }); }, 10000));
		EXPECT_TRUE (u.gui ([] {
			Gtk::Window* w = instrument_window ();
			Gtk::Window* main = dynamic_cast<Gtk::Window*> (program_editor ()->contents ().get_toplevel ());
			return w && main && gtk_window_get_transient_for (w->gobj ()) == main->gobj ();
		})) << "the instrument's window is not kept above the main window";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "band" }, steps));
}
