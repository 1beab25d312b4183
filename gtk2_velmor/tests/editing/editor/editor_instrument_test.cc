/* New MIDI tracks made by importing a MIDI file get the instrument a new
 * track would get, and sound through it: a session of the dummy backend
 * that finds only our test drum box (an LV2 instrument whose note 36 is a
 * kick at half scale). */

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "velmor/plugins/plugin_manager.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin.h"
#include "velmor/mixer/meter.h"
#include "velmor/media/butler.h"
#include "velmor/media/playlist.h"
#include "velmor/media/session_media.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_window_proxy.h"

#include "../../common/midi_file.h"
#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* A Standard MIDI File of 480 ticks per quarter: note `note` at velocity
 * `velocity` on channel 1 from the start for `quarters` quarters. */
std::string
write_note_file (std::string const& name, int note, int velocity, int quarters)
{
	const std::string path = Glib::build_filename (tmpdir, name + ".mid");
	EXPECT_TRUE (test_midi::write_file (path, { test_midi::notes (1, (uint8_t) note, (uint8_t) velocity, 0, 480 * quarters) })) << path;
	return path;
}

std::vector<std::shared_ptr<VELMOR::MidiTrack>>
midi_tracks ()
{
	std::vector<std::shared_ptr<VELMOR::MidiTrack>> v;
	for (auto const& r : *session->get_routes ()) {
		if (std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (r)) {
			v.push_back (mt);
		}
	}
	return v;
}

class EditorInstrumentTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* the plug-ins found are the build tree's test instruments, nothing
		 * of the system's; no console strip colours what is measured */
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-instrument", "praxel-instrument-test", tmpdir, app, session));
		/* the plug-ins listed, as the program's start-up scan leaves them */
		VELMOR::PluginManager::instance ().refresh (true);
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		program_fixture::iterate_for (200);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

} // namespace

TEST_F (EditorInstrumentTest, ImportedMidiFileGetsTheDefaultInstrumentAndSounds)
{
	std::shared_ptr<VELMOR::PluginInfo> def = editor ()->default_instrument ();
	ASSERT_TRUE (def) << "the test drum box is found";
	EXPECT_EQ ("urn:peer-audio:lv2:drums", def->unique_id);

	ASSERT_TRUE (midi_tracks ().empty ());
	/* eight quarters of the kick at full velocity: four seconds at 120 bpm */
	const std::string path = write_note_file ("Kick", 36, 127, 8);
	editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
	ASSERT_TRUE (program_fixture::wait_for ([] { return midi_tracks ().size () == 1 && !midi_tracks ()[0]->playlist ()->region_list ().empty (); }, 10000));
	std::shared_ptr<VELMOR::MidiTrack> mt = midi_tracks ()[0];

	std::shared_ptr<VELMOR::PluginInsert> inst = std::dynamic_pointer_cast<VELMOR::PluginInsert> (mt->the_instrument ());
	ASSERT_TRUE (inst) << "the new track carries an instrument";
	ASSERT_TRUE (inst->plugin ());
	EXPECT_EQ ("urn:peer-audio:lv2:drums", inst->plugin ()->unique_id ());
	EXPECT_GE (mt->n_outputs ().n_audio (), 1u);

	/* stopped: silence */
	std::shared_ptr<VELMOR::PeakMeter> meter = mt->peak_meter ();
	ASSERT_TRUE (meter);
	program_fixture::iterate_for (200);
	meter->reset_max ();
	program_fixture::iterate_for (200);
	EXPECT_LT (meter->max_peak_signal (meter->input_streams ().n_midi ()), 1e-4f);

	/* rolling from the start: the kick, half scale at full velocity (less
	 * what the track's panner takes), on its first output */
	session->request_locate (0);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 5000));
	/* the new track's notes are in its disk reader's buffer once the butler
	 * has come round after the import */
	ASSERT_TRUE (session->media ().butler ().wait_for_pass (30000)) << "the butler did not come round";
	meter->reset_max ();
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () > session->sample_rate (); }, 10000));
	/* the meter's MIDI channels come first: the velocity, not the sound */
	const uint32_t first_audio = meter->input_streams ().n_midi ();
	ASSERT_GE (meter->input_streams ().n_audio (), 1u);
	const float peak = meter->max_peak_signal (first_audio);
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_stopped (); }, 5000));
	EXPECT_GT (peak, 0.5f * 0.7071f * 0.9f) << "the imported notes play through the instrument";
	EXPECT_LT (peak, 0.5f * 1.05f);
}

/* With "open-gui-after-creating-instrument-track" on, a new instrument
 * track opens its instrument's window, kept above the editor's window (a
 * window transient for it) rather than lost behind it; with the option
 * off, no window opens. */
TEST_F (EditorInstrumentTest, ANewInstrumentTracksWindowOpensOverTheEditor)
{
	std::shared_ptr<VELMOR::PluginInfo> def = editor ()->default_instrument ();
	ASSERT_TRUE (def);
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_open_gui_after_creating_instrument_track ();
	/* first while the mixer has not made its strips (it was never shown) */
	for (bool open : { true, false }) {
		SCOPED_TRACE (open);
		ui.set_open_gui_after_creating_instrument_track (open);
		VELMOR::MidiTrackList made = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
		                                                      def, nullptr, nullptr, 1, open ? "Opened" : "Closed", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (1u, made.size ());
		std::shared_ptr<VELMOR::Processor> inst = made.front ()->the_instrument ();
		ASSERT_TRUE (inst);
		Gtk::Window* top = dynamic_cast<Gtk::Window*> (editor ()->contents ().get_toplevel ());
		ASSERT_TRUE (top && top->get_is_toplevel ());
		/* the window, once there is one and it is shown */
		auto shown = [&inst] () -> Gtk::Window* {
			ProcessorWindowProxy* wp = ProcessorWindowProxy::find (inst);
			Gtk::Window* w = wp ? wp->get (false) : nullptr;
			return w && w->is_visible () ? w : nullptr;
		};
		if (!open) {
			/* the strips made (and with them the window's proxy), as a
			 * shown mixer has them */
			Mixer_UI::instance ();
			program_fixture::iterate_for (300);
			EXPECT_TRUE (ProcessorWindowProxy::find (inst));
			EXPECT_FALSE (shown ()) << "a window opened with the option off";
			continue;
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return shown () != nullptr; }, 5000)) << "no window opened";
		Gtk::Window* w = shown ();
		EXPECT_EQ (top->gobj (), gtk_window_get_transient_for (w->gobj ())) << "the window is not kept above the editor's";
		w->hide ();
	}
	ui.set_open_gui_after_creating_instrument_track (was);
	std::vector<std::shared_ptr<VELMOR::Route>> gone;
	for (auto const& r : *session->get_routes ()) {
		if (r->name () == "Opened" || r->name () == "Closed") {
			gone.push_back (r);
		}
	}
	for (auto const& r : gone) {
		session->remove_route (r);
	}
}
