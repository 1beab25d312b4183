/* The engine set-up dialog on the dummy backend: starting and stopping the
 * engine, the saved engine states it keeps, the choice lists and the round
 * trip measurement over the dummy's loopback device. */

#include <algorithm>
#include <ctime>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/main.h>

#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "zedor2ezu/utils.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"

#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "utils/utils.h"

#include "widgets/velmor_button.h"

#include "dialogs/engine/engine_dialog.h"

#include "session_test_env.h"

using namespace SessionTest;

namespace {

// The engine is one shared instance: the tests reach it through this shorthand, and each
// EngineControl they build works on the same one, so what a dialog starts, stops or chooses can be
// checked directly on the engine instead of through the dialog's own widgets.
class EngineDialogTest : public Fixture
{
protected:
	VELMOR::AudioEngine* engine () { return VELMOR::AudioEngine::instance (); }
};

// Builds one saved engine state as the dialog would find it in its XML. A nonzero in_lat makes the
// state count as calibrated, while the output latency stays 0. The two flags leave out properties
// that loading must be able to do without. The node is allocated here and belongs to the caller
// until it is put into a tree.
XMLNode*
state_node (std::string const& backend, std::string const& device, float rate, int64_t lru, uint32_t in_lat = 0,
            bool with_lm = true, bool with_periods = true)
{
	XMLNode* s = new XMLNode ("State");
	s->set_property ("backend", backend);
	s->set_property ("driver", "");
	s->set_property ("device", device);
	s->set_property ("input-device", "");
	s->set_property ("output-device", "");
	s->set_property ("sample-rate", ZELT::float_to_string (rate));
	s->set_property ("buffer-size", "512");
	if (with_periods) {
		s->set_property ("n-periods", "2");
	}
	s->set_property ("input-latency", ZELT::uint32_to_string (in_lat));
	s->set_property ("output-latency", "0");
	if (with_lm) {
		s->set_property ("lm-input", "system:capture_1");
		s->set_property ("lm-output", "system:playback_1");
	} else {
		// Only one half of the pair is written here. Loading is expected to leave both names empty
		// then, not to take the input alone.
		s->set_property ("lm-input", "system:capture_1");
	}
	s->set_property ("active", ZELT::bool_to_string (false));
	s->set_property ("use-buffered-io", ZELT::bool_to_string (false));
	s->set_property ("midi-option", "None");
	s->set_property ("lru", ZELT::int64_to_string (lru));
	// The empty child has to exist even without devices, because a test looks it up by name to add
	// a MIDIDevice below it.
	s->add_child ("MIDIDevices");
	return s;
}

} // namespace

// Goes once through the whole cycle: choose, start, read the recorded state, stop. Engine values
// are checked straight after a click, widget texts only after the main loop has run.
TEST_F (EngineDialogTest, StartsAndStopsTheEngineAndRecordsTheStateWithA64BitTime)
{
	EngineControl ec;
	ASSERT_EQ (ec.get_backend (), "None (Dummy)");
	ASSERT_TRUE (ec.have_control_of_backend ());
	// The three choices are made while the engine is stopped, since the device list turns
	// insensitive as soon as it runs.
	ec.device_panel ().device_combo.set_active_text ("Sine Wave");
	ec.device_panel ().sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (44100));
	ec.device_panel ().buffer_size_combo.set_active_text (EngineDevicePanel::bufsize_as_string (512));

	int last_response = 0;
	// The response is sent from within the click handler: the checks after each click read
	// last_response without running the main loop in between.
	ec.signal_response ().connect ([&last_response] (int r) { last_response = r; });

	ec.start_stop_button_clicked ();
	EXPECT_TRUE (engine ()->running ());
	EXPECT_EQ (last_response, Gtk::RESPONSE_OK);
	EXPECT_EQ (engine ()->sample_rate (), 44100);
	EXPECT_EQ (engine ()->current_backend ()->buffer_size (), 512u);
	EXPECT_EQ (engine ()->current_backend ()->device_name (), "Sine Wave");

	/* the engine's running signal reaches the dialog through the GUI loop */
	ASSERT_TRUE (run_main_loop_until ([&] { return ec.start_stop_button.get_text () == "Stop"; }, 2000));
	EXPECT_FALSE (ec.device_panel ().device_combo.get_sensitive ());

	// The returned tree is owned by the caller. The pointers states and s below point into it, so
	// it is deleted only after the last check that uses them.
	XMLNode& node = ec.get_state ();
	ASSERT_EQ (node.name (), "AudioMIDISetup");
	XMLNode* states = node.child ("EngineStates");
	ASSERT_TRUE (states);
	ASSERT_EQ (states->children ().size (), 1u);
	XMLNode const* s = states->children ().front ();
	std::string v;
	ASSERT_TRUE (s->get_property ("backend", v));
	EXPECT_EQ (v, "None (Dummy)");
	ASSERT_TRUE (s->get_property ("device", v));
	EXPECT_EQ (v, "Sine Wave");
	bool active = false;
	ASSERT_TRUE (s->get_property ("active", v));
	ASSERT_TRUE (ZELT::string_to_bool (v, active));
	EXPECT_TRUE (active);
	ASSERT_TRUE (s->get_property ("lru", v));
	int64_t lru = 0;
	ASSERT_TRUE (ZELT::string_to_int64 (v, lru));
	// The time is kept in whole seconds since the epoch. The clock goes on between the start and
	// this line, so a difference of up to 5 seconds is accepted in either direction.
	EXPECT_LE (std::llabs (lru - (int64_t) time (0)), 5);
	EXPECT_TRUE (s->child ("MIDIDevices"));
	delete &node;

	// Cleared so that the OK seen next can only come from the stop and not from the start before
	// it.
	last_response = 0;
	ec.start_stop_button_clicked ();
	EXPECT_FALSE (engine ()->running ());
	EXPECT_EQ (last_response, Gtk::RESPONSE_OK);
	ASSERT_TRUE (run_main_loop_until ([&] { return ec.start_stop_button.get_text () == "Start"; }, 2000));
	EXPECT_TRUE (ec.device_panel ().device_combo.get_sensitive ());
}

// The value 4102444800 is above 2147483647, the largest signed 32-bit number. Squeezed into 32
// bits it would turn into -192522496, so it only survives if reading, storing and writing all keep
// 64 bits.
TEST_F (EngineDialogTest, ATimeAfter2038SurvivesTheRoundTrip)
{
	EngineControl ec;
	int64_t const future = 4102444800LL; /* 2100-01-01 */
	XMLNode root ("AudioMIDISetup");
	XMLNode* es = root.add_child ("EngineStates");
	// The new node is handed over to the tree without a copy, which is why the test never deletes
	// it itself.
	es->add_child_nocopy (*state_node ("None (Dummy)", "Silence", 48000, future));
	ec.set_state (root);
	ASSERT_EQ (ec.saved_states ().size (), 1u);
	EXPECT_EQ (ec.saved_states ().front ()->lru, future);

	XMLNode& out = ec.get_state ();
	std::string v;
	ASSERT_TRUE (out.child ("EngineStates")->children ().front ()->get_property ("lru", v));
	// Compared as text, so that an exponent or a lost digit in the written form would show as
	// well.
	EXPECT_EQ (v, "4102444800");
	delete &out;
}

// Checks the age limits for saved states. The two 30 day old cases differ in their latency, 0
// against 64, and so show that calibration alone moves the limit from 14 to 90 days. The cases of
// 5 and 10 days lie below the shorter limit, the one of 100 days above the longer.
TEST_F (EngineDialogTest, LoadingPurgesOldStatesButKeepsCalibratedOnesLonger)
{
	int64_t const day = 86400;
	// Read once, so that all ages count from the same moment. An age of 30 days becomes now -
	// 2592000.
	int64_t const now = time (0);
	struct Case {
		const char* device;
		int64_t age_days;
		uint32_t latency;
		bool kept;
	} cases[] = {
		{ "Silence", 5, 0, true },       /* the newest of the backend: always kept */
		{ "Sine Wave", 30, 0, false },   /* older than 14 days, not calibrated */
		{ "Square Wave", 30, 64, true }, /* calibrated: kept up to 90 days */
		{ "Impulses", 100, 64, false },  /* too old even when calibrated */
		{ "Pink Noise", 10, 0, true },   /* younger than 14 days */
	};
	XMLNode root ("AudioMIDISetup");
	XMLNode* es = root.add_child ("EngineStates");
	for (auto const& c : cases) {
		es->add_child_nocopy (*state_node ("None (Dummy)", c.device, 48000, now - c.age_days * day, c.latency));
	}
	/* a backend the engine does not offer is dropped; a state without a required property is passed over */
	es->add_child_nocopy (*state_node ("NoSuchBackend", "x", 48000, now));
	// This state carries the current time, so age cannot be what removes it; only the missing
	// buffer size can.
	XMLNode* broken = state_node ("None (Dummy)", "Gaussian White Noise", 48000, now);
	broken->remove_property ("buffer-size");
	es->add_child_nocopy (*broken);

	EngineControl ec;
	ec.set_state (root);

	std::vector<std::string> kept;
	for (auto const& s : ec.saved_states ()) {
		kept.push_back (s->device);
	}
	// Looks in both directions: a state that should stay must be found, and one that should go
	// must not be.
	for (auto const& c : cases) {
		bool const found = std::find (kept.begin (), kept.end (), c.device) != kept.end ();
		EXPECT_EQ (found, c.kept) << c.device;
	}
	// The loop above knows only the devices in the table. The count also catches the states for
	// "x" and "Gaussian White Noise", which are not in it: Silence, Square Wave and Pink Noise
	// make three.
	EXPECT_EQ (kept.size (), 3u);
	/* newest first */
	EXPECT_EQ (kept.front (), "Silence");
}

// The first state lacks the optional properties, the second has a MIDI device with latencies. Both
// are loaded, written out and loaded again by another dialog, so a name spelled differently in
// writing and reading would be noticed.
TEST_F (EngineDialogTest, OptionalPropertiesDefaultAndTheNodeReadsBackWhatItWrites)
{
	XMLNode root ("AudioMIDISetup");
	XMLNode* es = root.add_child ("EngineStates");
	es->add_child_nocopy (*state_node ("None (Dummy)", "Silence", 48000, time (0), 0, false, false));
	// 100 seconds older than the other state. Since the list is sorted newest first, this one is
	// found at the back and the Silence state at the front.
	XMLNode* with_midi = state_node ("None (Dummy)", "Sine Wave", 44100, time (0) - 100);
	XMLNode* md = with_midi->child ("MIDIDevices")->add_child ("MIDIDevice");
	md->set_property ("name", "midi in");
	md->set_property ("enabled", ZELT::bool_to_string (true));
	md->set_property ("input-latency", "12");
	md->set_property ("output-latency", "34");
	es->add_child_nocopy (*with_midi);

	EngineControl ec;
	ec.set_state (root);
	ASSERT_EQ (ec.saved_states ().size (), 2u);
	auto first = ec.saved_states ().front ();
	// Zero stands for a period count that was not in the node.
	EXPECT_EQ (first->n_periods, 0u);
	// Empty although the node does have an lm-input, because its partner is missing.
	EXPECT_EQ (first->lm_input, "");
	EXPECT_EQ (first->lm_output, "");
	auto second = ec.saved_states ().back ();
	ASSERT_EQ (second->midi_devices.size (), 1u);
	EXPECT_EQ (second->midi_devices[0]->input_latency, 12u);
	EXPECT_EQ (second->midi_devices[0]->output_latency, 34u);

	XMLNode& out = ec.get_state ();
	// A second dialog reads what the first one wrote, so the values below have gone through both
	// directions.
	EngineControl again;
	again.set_state (out);
	ASSERT_EQ (again.saved_states ().size (), 2u);
	EXPECT_EQ (again.saved_states ().back ()->sample_rate, 44100.f);
	EXPECT_EQ (again.saved_states ().back ()->midi_devices[0]->output_latency, 34u);
	delete &out;
}

// The dialog loads its state while it is being constructed, so the XML has to be in the
// configuration before ec exists. No set_state call is made here.
TEST_F (EngineDialogTest, TheSavedStateIsRestoredWhenTheDialogIsBuilt)
{
	XMLNode* root = new XMLNode ("AudioMIDISetup");
	XMLNode* es = root->add_child ("EngineStates");
	es->add_child_nocopy (*state_node ("None (Dummy)", "Square Wave", 96000, time (0)));
	VELMOR::Config->add_extra_xml (*root);

	EngineControl ec;
	EXPECT_EQ (ec.get_device_name (), "Square Wave");
	EXPECT_EQ (ec.get_rate (), 96000.f);
	EXPECT_EQ (ec.get_buffer_size (), 512u);
	// The restored device must have reached the backend and not just the lists of the dialog.
	EXPECT_EQ (engine ()->current_backend ()->device_name (), "Square Wave");
}

// With no sizes to choose from, the dialog reports a size of 0. Applying that must still succeed,
// must not throw, must not record the 0, and must leave the engine able to start.
TEST_F (EngineDialogTest, AnEmptyBufferSizeListNeverFailsAnApply)
{
	EngineControl ec;
	Zedor2ezu::set_popdown_strings (ec.device_panel ().buffer_size_combo, std::vector<std::string> ());
	EXPECT_EQ (ec.get_buffer_size (), 0u);
	// Any value but 0 will do: if the call throws, rv stays at 99 and the next check fails too.
	int rv = 99;
	EXPECT_NO_THROW (rv = ec.push_state_to_backend (false));
	EXPECT_EQ (rv, 0);
	/* the recorded state keeps a usable size */
	ASSERT_FALSE (ec.saved_states ().empty ());
	EXPECT_GT (ec.saved_states ().front ()->buffer_size, 0u);
	EXPECT_NO_THROW (ec.start_engine ());
	EXPECT_TRUE (engine ()->running ());
}

TEST_F (EngineDialogTest, RateAndBufferTextsReadBack)
{
	EngineControl ec;
	struct {
		float rate;
		const char* text;
	} rates[] = { { 44100, "44.1 kHz" }, { 48000, "48 kHz" }, { 22050, "22.05 kHz" } };
	for (auto const& r : rates) {
		EXPECT_EQ (VELMOR_UI_UTILS::rate_as_string (r.rate), r.text);
	}
	// The rate is tried only when the device lists it, since a text that is not in the list cannot
	// be selected.
	if (Zedor2ezu::contains_value (ec.device_panel ().sample_rate_combo, "44.1 kHz")) {
		ec.device_panel ().sample_rate_combo.set_active_text ("44.1 kHz");
		EXPECT_EQ (ec.get_rate (), 44100.f);
	}
	ec.device_panel ().sample_rate_combo.set_active_text ("48 kHz");
	EXPECT_EQ (ec.get_rate (), 48000.f);
	ec.device_panel ().buffer_size_combo.set_active_text (EngineDevicePanel::bufsize_as_string (1024));
	EXPECT_EQ (ec.get_buffer_size (), 1024u);
	// The duration follows from both lists: 1024 / 48000 is 0.02133 seconds, shown as 21.3 ms. It
	// depends on the 48 kHz chosen above; at 44.1 kHz the same size would last 23.2 ms.
	EXPECT_EQ (ec.device_panel ().buffer_size_duration_label.get_text (), "(21.3 ms)");
}

// Shows the order of choice: the wanted device if it is listed, else the standard default device,
// else a real device in preference to the "none" entry, and "none" only when nothing else is
// there. In the third case def wins over hw:1 although it comes later in the list.
TEST_F (EngineDialogTest, DefaultDeviceChoice)
{
	std::string const none = VELMOR::AudioBackend::get_standard_device_name (VELMOR::DeviceNone);
	std::string const def = VELMOR::AudioBackend::get_standard_device_name (VELMOR::DeviceDefault);
	EXPECT_EQ (EngineDevicePanel::get_default_device ("gone", { none, "hw:1" }), "hw:1");
	EXPECT_EQ (EngineDevicePanel::get_default_device ("gone", { none }), none);
	EXPECT_EQ (EngineDevicePanel::get_default_device ("gone", { none, "hw:1", def }), def);
	EXPECT_EQ (EngineDevicePanel::get_default_device ("hw:1", { none, "hw:1", def }), "hw:1");
}

// The engine runs at 48000 before the dialog is built. Asking for 44100 stops it, as the rates
// differ, and leaves it stopped with the new rate selected.
TEST_F (EngineDialogTest, DesiredRateStopsARunningEngineAtAnotherRateAndIsSelected)
{
	start_dummy_engine (48000);
	EngineControl ec;
	ec.set_desired_sample_rate (44100);
	EXPECT_FALSE (engine ()->running ());
	EXPECT_EQ (ec.get_rate (), 44100.f);
}

TEST_F (EngineDialogTest, MeasuresTheRoundTripOfTheLoopbackDevice)
{
	EngineControl ec;
	// The Loopback device feeds the output back into the input, so the measuring signal returns
	// without any cable or hardware.
	ec.device_panel ().device_combo.set_active_text ("Loopback");
	ec.device_panel ().buffer_size_combo.set_active_text (EngineDevicePanel::bufsize_as_string (256));
	ec.show ();
	ASSERT_TRUE (ec.start_engine ());

	ec.calibrate_audio_latency ();
	ASSERT_EQ (ec.pages ().get_current_page (), 1);
	ASSERT_TRUE (engine ()->running ());
	ASSERT_TRUE (ec.latency_panel ().button.is_sensitive ());

	// The click only starts the measurement. The result is picked up while the main loop runs,
	// hence the wait of up to 10 seconds; on a timeout the label's text tells how far it got.
	ec.latency_panel ().button_clicked ();
	ASSERT_TRUE (ec.latency_panel ().running ());
	ASSERT_TRUE (run_main_loop_until ([&] { return ec.latency_panel ().results_available (); }, 10000))
	    << ec.latency_panel ().results_label.get_text ();
	EXPECT_FALSE (ec.latency_panel ().running ());
	EXPECT_TRUE (ec.latency_panel ().use_button.is_sensitive ());
	std::string const text = ec.latency_panel ().results_label.get_text ();
	EXPECT_NE (text.find ("Detected roundtrip latency: "), std::string::npos) << text;

	/* the loopback's round trip is one period: each direction gets half of what the signal path does not explain */
	double const del = engine ()->mtdm ()->del ();
	// With a measured delay of 300 samples and 256 of them known to the engine, 44 remain and each
	// direction gets 22. The lower bound of 0 matters because a negative value must not be
	// converted to an unsigned one. It is worked out before the button is used, from the same
	// measurement the dialog takes.
	uint32_t const expected = (uint32_t) std::max (0.0, rint ((del - engine ()->latency_signal_delay ()) * 0.5));
	ec.latency_panel ().use_button_clicked ();
	EXPECT_EQ (ec.get_input_latency (), expected);
	EXPECT_EQ (ec.get_output_latency (), expected);
	// Taking over the result also leads back to the main page.
	EXPECT_EQ (ec.pages ().get_current_page (), 0);
	ec.hide ();
}

// The handler is called directly, so an insensitive button does not keep the call away; the
// handler itself has to look at the state of the dialog. The engine is running and calibration has
// been asked for beforehand, so the measurement does not fail to start merely for want of an
// engine.
TEST_F (EngineDialogTest, MeasureDoesNothingWhileTheDialogIsInsensitive)
{
	EngineControl ec;
	ec.device_panel ().device_combo.set_active_text ("Loopback");
	ASSERT_TRUE (ec.start_engine ());
	ec.calibrate_audio_latency ();
	ec.set_ui_sensitive (false);
	ec.latency_panel ().button_clicked ();
	EXPECT_FALSE (ec.latency_panel ().running ());
}

TEST_F (EngineDialogTest, MidiDevicesFollowTheMidiSystem)
{
	EngineControl ec;
	ASSERT_TRUE (Zedor2ezu::contains_value (ec.advanced_panel ().midi_option_combo, "2 in, 2 out, Silence"));
	ec.advanced_panel ().midi_option_combo.set_active_text ("2 in, 2 out, Silence");
	ASSERT_FALSE (ec.midi_device_settings ().empty ());
	EXPECT_TRUE (ec.advanced_panel ().midi_devices_button.is_sensitive ());
	// This writes into the dialog's own setting through the pointer held in the list. 77 is an
	// arbitrary value that can be recognised later.
	ec.midi_device_settings ().front ()->input_latency = 77;
	std::string const name = ec.midi_device_settings ().front ()->name;

	/* choosing the system again keeps the edited setting of a device still listed */
	ec.midi_option_changed ();
	ASSERT_FALSE (ec.midi_device_settings ().empty ());
	EXPECT_EQ (ec.midi_device_settings ().front ()->name, name);
	EXPECT_EQ (ec.midi_device_settings ().front ()->input_latency, 77u);

	/* a system without devices leaves the set-up button insensitive */
	ec.advanced_panel ().midi_option_combo.set_active_text ("None");
	// The devices go with their MIDI system, so the list is emptied and not just hidden.
	EXPECT_TRUE (ec.midi_device_settings ().empty ());
	EXPECT_FALSE (ec.advanced_panel ().midi_devices_button.is_sensitive ());
}

TEST_F (EngineDialogTest, TheWindowKindFollowsWhetherTheProgramHasAWindowYet)
{
	/* At start-up nothing else is on screen: a normal window of its own. Once
	 * the editor exists (a session closed, say) it is a tool window, a dialog
	 * when all floating windows are to be dialogs. */
	struct Case {
		bool editor;
		bool all_dialogs;
		Gdk::WindowTypeHint hint;
	};
	Case const cases[] = {
		{ false, false, Gdk::WINDOW_TYPE_HINT_NORMAL },
		{ false, true, Gdk::WINDOW_TYPE_HINT_NORMAL },
		{ true, false, Gdk::WINDOW_TYPE_HINT_UTILITY },
		{ true, true, Gdk::WINDOW_TYPE_HINT_DIALOG },
	};
	bool const all_dialogs_was = UIConfiguration::instance ().get_all_floating_windows_are_dialogs ();
	for (Case const& c : cases) {
		// The hook has to be in place before the dialog is built and shown. It holds a reference
		// to the current case, which stays valid for the dialog's whole life within this pass of
		// the loop.
		GUIShell::editor_exists = [&c] () { return c.editor; };
		UIConfiguration::instance ().set_all_floating_windows_are_dialogs (c.all_dialogs);
		EngineControl ec;
		ec.show ();
		EXPECT_EQ (ec.get_type_hint (), c.hint) << "editor " << c.editor << ", all dialogs " << c.all_dialogs;
		ec.hide ();
	}
	// The last hook still refers to a case of this test and must not be called once the table is
	// gone. The floating window setting is shared by the whole program, so its former value is put
	// back as well.
	GUIShell::editor_exists = nullptr;
	UIConfiguration::instance ().set_all_floating_windows_are_dialogs (all_dialogs_was);
}

namespace {

/* the device buttons of the MIDI page */
std::vector<VelmorWidgets::VelmorButton*>
midi_device_buttons (Gtk::Container& c)
{
	// Walks the widget tree depth first and collects the buttons in the order of their containers'
	// children. The pointers are borrowed and are good only until the page is rebuilt.
	std::vector<VelmorWidgets::VelmorButton*> found;
	for (Gtk::Widget* w : c.get_children ()) {
		// Tested before the general container case, so a button of this class is never searched
		// for children, whatever its name is.
		if (VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (w)) {
			if (b->get_name () == "midi device") {
				found.push_back (b);
			}
		} else if (Gtk::Container* sub = dynamic_cast<Gtk::Container*> (w)) {
			std::vector<VelmorWidgets::VelmorButton*> more = midi_device_buttons (*sub);
			found.insert (found.end (), more.begin (), more.end ());
		}
	}
	return found;
}

VelmorWidgets::VelmorButton*
midi_device_button (Gtk::Container& c, std::string const& name)
{
	// Gives the first button with this text, or 0 if there is none. Callers that poll while the
	// page is being built rely on the 0.
	for (VelmorWidgets::VelmorButton* b : midi_device_buttons (c)) {
		if (b->get_text () == name) {
			return b;
		}
	}
	return 0;
}

// Records when a widget goes away in relation to a click on it. Its address is handed to the
// widget as callback data, so it has to stay in place until the callback has run.
struct ClickWatch {
	bool clicking = false;
	bool destroyed_while_clicking = false;
	bool destroyed = false;
	static void* gone (void* data)
	{
		ClickWatch* w = static_cast<ClickWatch*> (data);
		w->destroyed = true;
		// The flag is copied at the moment of destruction, because clicking is false again by the
		// time the test looks.
		w->destroyed_while_clicking = w->clicking;
		return 0;
	}
};

/* a press and release of button 1 in the middle of the widget, as X delivers them */
void
click (Gtk::Widget& w, ClickWatch& watch)
{
	GdkEvent* ev = gdk_event_new (GDK_BUTTON_PRESS);
	// gdk_event_free drops a reference to the event's window, so the event needs one of its own.
	// Without it the widget's window would lose a reference with each click.
	ev->button.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	ev->button.button = 1;
	ev->button.x = w.get_width () / 2;
	ev->button.y = w.get_height () / 2;
	ev->button.time = GDK_CURRENT_TIME;
	ev->button.device = gdk_device_get_core_pointer ();
	// The copy keeps window, position and button the same for the release, and takes its own
	// reference to the window. Both events are therefore freed separately.
	GdkEvent* rel = gdk_event_copy (ev);
	rel->type = GDK_BUTTON_RELEASE;
	// Stays set over both events, since a handler may act on the press or on the release.
	watch.clicking = true;
	// Delivered straight to the widget, without the event queue. The handlers have run when the
	// call returns, while work they put off to the main loop is still waiting.
	gtk_widget_event (w.gobj (), ev);
	gtk_widget_event (w.gobj (), rel);
	watch.clicking = false;
	gdk_event_free (ev);
	gdk_event_free (rel);
}

} // namespace

TEST_F (EngineDialogTest, ClickingAMidiDeviceSwitchesItAndRebuildsThePageAfterTheClick)
{
	EngineControl ec;
	/* (showing the dialog with the engine stopped chooses the backend again) */
	ec.show ();
	ec.advanced_panel ().midi_option_combo.set_active_text ("2 in, 2 out, Silence");
	ASSERT_FALSE (ec.midi_device_settings ().empty ());
	// A copy of the handle, not of the setting: the dialog's change to the same setting is seen
	// through it further down, also after the page has been rebuilt.
	MidiDeviceSettings const first = ec.midi_device_settings ().front ();
	bool const was_enabled = first->enabled;

	/* as "Setup & Calibration" does */
	ec.pages ().set_current_page (2);
	ASSERT_EQ (ec.pages ().get_current_page (), 2);
	VelmorWidgets::VelmorButton* pressed = 0;
	// Looks the button up afresh on each try, as the page may be built only once the loop runs. A
	// window and a width above 1 show that GTK has realized it and given it its size, which the
	// click in its middle needs.
	ASSERT_TRUE (run_main_loop_until ([&] {
		pressed = midi_device_button (ec.midi_panel (), first->name);
		return pressed && pressed->get_window () && pressed->get_width () > 1;
	}, 3000));
	EXPECT_EQ (midi_device_buttons (ec.midi_panel ()).size (), ec.midi_device_settings ().size ());
	EXPECT_EQ (pressed->get_active (), was_enabled);

	/* the page is rebuilt because the device's latency controls follow its
	 * switch; the button clicked must outlive its own click */
	ClickWatch watch;
	// Set before the click, so that a destruction during the click would be noticed too.
	pressed->add_destroy_notify_callback (&watch, &ClickWatch::gone);
	click (*pressed, watch);
	EXPECT_FALSE (watch.destroyed_while_clicking);
	// The setting is switched by the time the click returns; only the rebuilding of the page waits
	// for the main loop.
	EXPECT_EQ (first->enabled, !was_enabled);

	ASSERT_TRUE (run_main_loop_until ([&] { return watch.destroyed; }, 3000));
	EXPECT_EQ (midi_device_buttons (ec.midi_panel ()).size (), ec.midi_device_settings ().size ());
	// The old button is gone and pressed must not be used any more, so its replacement is found by
	// the device's name.
	VelmorWidgets::VelmorButton* again = midi_device_button (ec.midi_panel (), first->name);
	ASSERT_TRUE (again);
	EXPECT_EQ (again->get_active (), !was_enabled);
	// The rebuild has to pass the keyboard focus on to the new button, or the user would lose
	// their place on the page.
	EXPECT_TRUE (again->is_focus ());
	ec.hide ();
}

// Needs a real server and is skipped without one. The server runs at 44100 and 128 while the
// dialog asks for 48000 and 1024, so each value seen later tells which side it came from.
TEST_F (EngineDialogTest, JoinsAJackServerAtTheServersRateAndBufferSize)
{
	if (!JackServer::available ()) {
		GTEST_SKIP () << "jackd is not installed";
	}
	JackServer jack;
	ASSERT_TRUE (jack.start (44100, 128));

	EngineControl ec;
	int last_response = 0;
	ec.signal_response ().connect ([&last_response] (int r) { last_response = r; });

	ec.backend_panel ().backend_combo.set_active_text ("JACK");
	ASSERT_EQ (ec.get_backend (), "JACK");
	ASSERT_EQ (engine ()->current_backend_name (), "JACK");
	/* the running server is found as the default one; the lists offer other values than its own */
	ec.device_panel ().device_combo.set_active_text ("Default");
	// Makes sure the server was really listed; otherwise the start below would be tried with some
	// other device.
	ASSERT_EQ (ec.device_panel ().device_combo.get_active_text (), "Default");
	ec.device_panel ().sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (48000));
	ec.device_panel ().buffer_size_combo.set_active_text (EngineDevicePanel::bufsize_as_string (1024));

	ec.start_stop_button_clicked ();
	ASSERT_TRUE (engine ()->running ()) << engine ()->last_backend_error ();
	EXPECT_EQ (last_response, Gtk::RESPONSE_OK);
	/* the server decides */
	EXPECT_EQ (engine ()->sample_rate (), 44100);
	EXPECT_EQ (engine ()->current_backend ()->buffer_size (), 128u);

	/* the dialog shows what the server runs at */
	ASSERT_TRUE (run_main_loop_until ([&] { return ec.start_stop_button.get_text () == "Stop"; }, 3000));
	// The lists were set to 48 kHz and 1024 before the start, so these texts can only match if the
	// dialog took the server's values over.
	EXPECT_EQ (ec.device_panel ().sample_rate_combo.get_active_text (), VELMOR_UI_UTILS::rate_as_string (44100));
	EXPECT_EQ (ec.device_panel ().buffer_size_combo.get_active_text (), EngineDevicePanel::bufsize_as_string (128));
	EXPECT_EQ (ec.get_rate (), 44100);
	EXPECT_EQ (ec.get_buffer_size (), 128u);
	EXPECT_NE (ec.backend_panel ().engine_status.get_text ().find ("Running"), std::string::npos) << ec.backend_panel ().engine_status.get_text ();

	/* the state kept for the server is the one it runs with */
	XMLNode& node = ec.get_state ();
	XMLNode* states = node.child ("EngineStates");
	ASSERT_TRUE (states);
	// The list may also hold states of other backends, so the one for JACK is searched by name
	// instead of taking the front.
	XMLNode const* jack_state = 0;
	for (XMLNode const* s : states->children ()) {
		std::string b;
		if (s->get_property ("backend", b) && b == "JACK") {
			jack_state = s;
		}
	}
	ASSERT_TRUE (jack_state);
	std::string v;
	ASSERT_TRUE (jack_state->get_property ("sample-rate", v));
	// Compared as a number, so the way the rate is written out does not matter.
	EXPECT_EQ (ZELT::atof (v), 44100) << v;
	ASSERT_TRUE (jack_state->get_property ("buffer-size", v));
	EXPECT_EQ (ZELT::atoi (v), 128) << v;
	ASSERT_TRUE (jack_state->get_property ("active", v));
	EXPECT_EQ (v, ZELT::bool_to_string (true));
	delete &node;

	/* a buffer size chosen while connected is applied live */
	ec.device_panel ().buffer_size_combo.set_active_text (EngineDevicePanel::bufsize_as_string (256));
	EXPECT_EQ (engine ()->current_backend ()->buffer_size (), 256u);
	EXPECT_TRUE (engine ()->running ());

	// The engine leaves the server before the server is stopped, so this is an ordinary stop and
	// not a lost connection.
	ec.start_stop_button_clicked ();
	EXPECT_FALSE (engine ()->running ());
	ASSERT_TRUE (run_main_loop_until ([&] { return ec.start_stop_button.get_text () == "Start"; }, 3000));
	jack.stop ();
}
