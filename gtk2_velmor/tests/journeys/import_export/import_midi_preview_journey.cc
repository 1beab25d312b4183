/* A MIDI file previewed in the import window as a user does it: Ctrl+I, the
 * file picked, an instrument chosen in "MIDI Instrument:", the preview's
 * play button: the notes come out of the master through that instrument (the
 * test drum box: its kick, note 36, is a 100 Hz sine at half scale at full
 * velocity) and the window's gain meter reads them. Imported, the file gives
 * a MIDI track with the instrument. The export dialog then holds the upload
 * options below its file pages, kept hidden since no page offers the upload.
 * Pictures of both windows are kept in build/tests/journey-screens/. */

#include <algorithm>
#include <cmath>

#include <glib/gstdio.h>
#include <gtkmm/button.h>

#include "velmor/media/auditioner.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "export/export_dialog.h"
#include "export/export_file_notebook.h"
#include "export/soundcloud_export_selector.h"
#include "import/sound_file_omega.h"
#include "strips/meters/gain_meter.h"

#include "../../common/test_support.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the export dialog that is up, or null */
ExportDialog*
export_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		ExportDialog* d = dynamic_cast<ExportDialog*> (w);
		if (d && d->get_visible ()) {
			return d;
		}
	}
	return nullptr;
}

std::shared_ptr<VELMOR::MidiTrack>
midi_track ()
{
	for (auto const& r : *program_session ()->get_routes ()) {
		if (std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (r)) {
			return mt;
		}
	}
	return std::shared_ptr<VELMOR::MidiTrack> ();
}

} // namespace

TEST (Journeys, ImportWindowPreviewsAMidiFileThroughTheChosenInstrumentThenImportsIt)
{
	LV2PathAs drums (PRAXEL_BUILD_DIR "/libs/velmor/test-lv2"); /* the engine's test instruments in place of the system's plug-ins */
	JourneyHome home ("midipreview");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	/* kick, nothing, snare, nothing: a beat each at full velocity */
	ASSERT_TRUE (write_midi_notes (media + "/groove.mid", 4, 36, 127));
	std::string const screens = PRAXEL_BUILD_DIR "/tests/journey-screens";
	g_mkdir_with_parents (screens.c_str (), 0755);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "groove"));
		/* a new home: the plug-ins are scanned while the program comes up */
		ASSERT_TRUE (u.wait_until ("the plug-in scan", [&] {
			return u.gui ([] {
				VELMOR::PluginManager& pm = VELMOR::PluginManager::instance ();
				return !pm.scan_running () && (bool) pm.find_plugin (VELMOR::LV2, "urn:peer-audio:lv2:drums");
			});
		}, 60000));

		std::string const dialog = "Add Existing Media";
		ASSERT_TRUE (pick_in_the_import_window (u, "groove.mid"));
		ASSERT_TRUE (u.wait_for (Look::text ("MIDI Type 0").in (dialog))) << "the preview shows the file";

		/* the instrument, from the choice's list */
		int row = -1;
		ASSERT_TRUE (u.wait_until ("the drum box offered", [&] {
			row = u.gui ([] {
				SoundFileOmega* w = import_window ();
				std::vector<std::string> const t = w ? w->instrument_combo.texts () : std::vector<std::string> ();
				/* (named with its outputs: it has more than a pair) */
				auto i = std::find_if (t.begin (), t.end (), [] (std::string const& x) { return x.compare (0, 13, "Peer Drum Box") == 0; });
				return i == t.end () ? -1 : (int) (i - t.begin ());
			});
			return row >= 0;
		}));
		Area const combo = u.gui ([] { return on_screen (GTK_WIDGET (import_window ()->instrument_combo.gobj ())); });
		ASSERT_FALSE (combo.empty ());
		ASSERT_TRUE (pick_in_choice (u, combo, row, "the drum box"));
		ASSERT_TRUE (u.wait_until ("the drum box chosen", [&] {
			return u.gui ([] {
				VELMOR::PluginInfoPtr p = import_window ()->instrument_combo.selected_instrument ();
				return p && p->unique_id == "urn:peer-audio:lv2:drums";
			});
		}));

		/* play: the kick comes out of the master through the drum box */
		u.playback_peak (0);
		ASSERT_TRUE (u.click (Look::of<Gtk::Button> ().within (Look::named ("SoundFileBox")).in (dialog)));
		ASSERT_TRUE (u.wait_until ("the kick heard", [&] { return u.playback_peak (0) > 0.45f; }, 10000));
		EXPECT_TRUE (u.gui ([] {
			std::shared_ptr<VELMOR::Auditioner> a = program_session ()->the_auditioner ();
			return a && a->synth () && a->synth ()->name () == "Peer Drum Box";
		}));
		/* the window's meter read it */
		ASSERT_TRUE (u.wait_until ("the gain meter's peak", [&] {
			return u.gui ([] {
				GainMeter* gm = import_window () ? import_window ()->gain_meter () : nullptr;
				if (!gm) {
					return false;
				}
				try {
					return std::fabs (std::stof (gm->peak_entry ().get_text ()) - 20.f * log10f (0.5f)) < 0.5f;
				} catch (...) {
					return false;
				}
			});
		}, 10000));
		ASSERT_TRUE (u.wait_until ("the preview over", [&] { return u.gui ([] { return !program_session ()->is_auditioning (); }); }, 10000));
		EXPECT_TRUE (u.save_screen (screens + "/import-window-midi-preview.png"));

		/* imported: a MIDI track with the instrument chosen */
		ASSERT_TRUE (u.click (Look::text ("Import").is<Gtk::Button> ().in (dialog)));
		ASSERT_TRUE (u.wait_until ("the import done", [&] {
			return u.gui ([] { return import_window () && !import_window ()->importing () && import_window ()->status () == Gtk::RESPONSE_OK; });
		}, 30000));
		ASSERT_TRUE (u.wait_until ("a MIDI track", [&] { return u.gui ([] { return (bool) midi_track (); }); }));
		EXPECT_TRUE (u.gui ([] {
			std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (midi_track ()->the_instrument ());
			return pi && pi->plugin () && pi->plugin ()->name () == "Peer Drum Box";
		}));
		ASSERT_TRUE (u.key ("Escape", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		/* the export dialog: the upload options are there, below the file
		 * pages, and stay hidden */
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for_window ("Export"));
		ASSERT_TRUE (u.wait_until ("the export dialog", [&] { return u.gui ([] { return export_dialog () != nullptr; }); }));
		EXPECT_TRUE (u.gui ([] {
			ExportDialog* d = export_dialog ();
			std::shared_ptr<SoundcloudExportSelector> up = d->soundcloud_selector ();
			return up && up->get_parent () && up->get_parent () == d->file_notebook ()->get_parent () && !up->get_visible ();
		}));
		EXPECT_TRUE (u.save_screen (screens + "/export-dialog.png"));
		ASSERT_TRUE (u.key ("Escape", "Export"));
		ASSERT_TRUE (u.wait_until ("the export dialog closed", [&] { return u.gui ([] { return export_dialog () == nullptr; }); }));

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "groove" }, steps));
	/* the saved session holds the MIDI track with its instrument */
	std::string const saved = test_support::read_file (home.home () + "/groove/groove.praxel");
	EXPECT_NE (saved.find ("urn:peer-audio:lv2:drums"), std::string::npos);
}
