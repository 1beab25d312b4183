/* A MIDI track added through the add-track dialog with the test drum box
 * chosen as its instrument, and "open-gui-after-creating-instrument-track"
 * on as it ships: the instrument's window opens, though the mixer was never
 * shown, and stays above the main window (a window transient for it), not
 * lost behind it. */

#include <algorithm>

#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "dialogs/routes/add_route_dialog.h"
#include "editing/editor/editor.h"
#include "plugins/processors/processor_window_proxy.h"

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

std::string const dialog = "Add Track/Bus/VCA";

/* GUI thread: the shown add-track dialog's instrument choice */
InstrumentSelector*
instrument_choice ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (w);
		if (d && d->get_mapped ()) {
			return &d->instrument_chooser ();
		}
	}
	return nullptr;
}

/* GUI thread: the shown window of the first MIDI track's instrument, or null */
Gtk::Window*
instrument_window ()
{
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (r);
		std::shared_ptr<VELMOR::Processor> inst = mt ? mt->the_instrument () : std::shared_ptr<VELMOR::Processor> ();
		ProcessorWindowProxy* wp = inst ? ProcessorWindowProxy::find (inst) : nullptr;
		Gtk::Window* w = wp ? wp->get (false) : nullptr;
		if (w && w->get_visible ()) {
			return w;
		}
	}
	return nullptr;
}

} // namespace

TEST (Journeys, ANewInstrumentTracksWindowOpensOverTheMainWindow)
{
	LV2PathAs drums (PRAXEL_BUILD_DIR "/libs/velmor/test-lv2"); /* the engine's test instruments in place of the system's plug-ins */
	JourneyHome home ("instrumentwindow");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "band"));
		/* a new home: the plug-ins are scanned while the program comes up */
		ASSERT_TRUE (u.wait_until ("the plug-in scan", [&] {
			return u.gui ([] {
				VELMOR::PluginManager& pm = VELMOR::PluginManager::instance ();
				return !pm.scan_running () && (bool) pm.find_plugin (VELMOR::LV2, "urn:peer-audio:lv2:drums");
			});
		}, 60000));
		/* a MIDI track with the drum box, chosen in the dialog's instrument choice */
		ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dialog), "MIDI Tracks"));
		int row = -1;
		ASSERT_TRUE (u.wait_until ("the drum box offered", [&] {
			row = u.gui ([] {
				InstrumentSelector* c = instrument_choice ();
				std::vector<std::string> const t = c && c->is_visible () ? c->texts () : std::vector<std::string> ();
				auto i = std::find_if (t.begin (), t.end (), [] (std::string const& x) { return x.compare (0, 13, "Peer Drum Box") == 0; });
				return i == t.end () ? -1 : (int) (i - t.begin ());
			});
			return row >= 0;
		}));
		Area const choice = u.gui ([] { return on_screen (GTK_WIDGET (instrument_choice ()->gobj ())); });
		ASSERT_FALSE (choice.empty ());
		ASSERT_TRUE (pick_in_choice (u, choice, row, "the drum box"));
		ASSERT_TRUE (u.wait_until ("the drum box chosen", [&] {
			return u.gui ([] {
				VELMOR::PluginInfoPtr p = instrument_choice ()->selected_instrument ();
				return p && p->unique_id == "urn:peer-audio:lv2:drums";
			});
		}));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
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
