/*
 * Runs the round-trip measurement page as a cycle of prepare, poll and hand-over. prepare()
 * restarts the engine for measuring and enable() fills the two channel lists; start_detection()
 * then gives the chosen ports to the engine and starts a 100 ms timer. The timer calls the audio
 * or the MIDI check, which reads the engine's detector, updates the label and calls
 * end_detection() once the reading is good enough. use_button_clicked() computes the one-way
 * latency afresh from the detector and passes it on. _measure_midi selects the audio or MIDI path
 * throughout, so it has to be set before the page is prepared.
 */
#include <cmath>
#include <cstdio>
#include <vector>

#include <glibmm/main.h>

#include "zelt/compose.h"

#include "zedor2ezu/utils.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/mtdm.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"

#include "dialogs/engine/engine_dialog.h"
#include "dialogs/engine/engine_latency_panel.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;
using std::vector;

// Lays out the page and leaves it without a result: "Use Results" stays insensitive until a check
// accepts a reading. The channel lists start empty and are filled by enable().
EngineLatencyPanel::EngineLatencyPanel (EngineControl& dialog)
	: button_label (_("Measure"))
	, use_button (_("Use Results"))
	, back_button (_("Back to Settings (Ignore Results)"))
	, _dialog (dialog)
	, _table (12, 3, false)
	, _have_results (false)
	, _running (false)
	, _engine_was_running (false)
{
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	set_border_width (12);
	pack_start (_table, false, false);
	_table.set_row_spacings (12);
	_table.set_col_spacings (6);

	_title_label.set_markup (string_compose ("<span size=\"large\" weight=\"bold\">%1</span>", _("Latency Measurement Tool")));
	_table.attach (_title_label, 0, 4, 0, 1, xopt, Gtk::SHRINK);
	_preamble_label.set_markup (string_compose ("<span weight=\"bold\">%1</span>", _("Turn down the volume on your audio equipment to a very low level.")));
	_preamble_label.set_alignment (0.5, 0.5);
	_table.attach (_preamble_label, 0, 4, 1, 2, xopt, Gtk::SHRINK);
	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_markup (_("Select two channels below and connect them using a cable."));
	_table.attach (*l, 0, 4, 2, 3, xopt, Gtk::SHRINK);

	// Each list is created once and refilled in place, so the drop-downs keep the same model
	// across visits to the page.
	_output_channel_list = Gtk::ListStore::create (_port_columns);
	_input_channel_list = Gtk::ListStore::create (_port_columns);
	playback_channel_combo.set_model (_output_channel_list);
	capture_channel_combo.set_model (_input_channel_list);
	// Only the readable name is packed into the drop-downs; port_name stays a hidden column, read
	// back when a measurement starts or its ports are saved.
	playback_channel_combo.pack_start (_port_columns.pretty_name);
	capture_channel_combo.pack_start (_port_columns.pretty_name);

	l = Gtk::manage (new Gtk::Label (_("Playback channel:")));
	_table.attach (*l, 1, 2, 3, 4, Gtk::FILL, Gtk::SHRINK);
	_table.attach (playback_channel_combo, 2, 3, 3, 4, Gtk::FILL, Gtk::SHRINK);
	l = Gtk::manage (new Gtk::Label (_("Capture channel:")));
	_table.attach (*l, 1, 2, 4, 5, Gtk::FILL, Gtk::SHRINK);
	_table.attach (capture_channel_combo, 2, 3, 4, 5, Gtk::FILL, Gtk::SHRINK);
	l = Gtk::manage (new Gtk::Label);
	l->set_markup (_("Once the channels are connected, click the \"Measure\" button.\nWhen satisfied with the results, click the \"Use results\" button."));
	l->set_alignment (0.5, 0.5);
	_table.attach (*l, 0, 4, 5, 6, xopt, Gtk::SHRINK);
	show_no_results ();
	_table.attach (results_label, 0, 4, 6, 7, xopt, Gtk::SHRINK);

	// The text is a separate label inside the button so that it can switch between "Measure" and
	// "Cancel" while the click handler stays the same.
	button.add (button_label);
	button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineLatencyPanel::button_clicked));
	use_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineLatencyPanel::use_button_clicked));
	use_button.set_sensitive (false);
	// The connection is kept because enable() replaces this handler, depending on whether audio or
	// a MIDI device is measured.
	_back_connection = back_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineLatencyPanel::back_button_clicked));
}

EngineLatencyPanel::~EngineLatencyPanel ()
{
	// Ends the poll while the labels and buttons it writes to still exist; members are destroyed
	// after this body.
	_timeout.disconnect ();
}

void
EngineLatencyPanel::show_no_results ()
{
	results_label.set_markup (string_compose ("<span weight=\"bold\" size=\"larger\">%1</span>", _("No measurement results yet")));
}

void
EngineLatencyPanel::show_result (string const& t)
{
	// The text is escaped because the label parses markup: the ">" in the level warning, or an "&"
	// in a translation, has to reach it as plain text.
	results_label.set_markup (string_compose ("<span weight=\"bold\" size=\"larger\">%1</span>", Zedor2ezu::markup_escape_text (t)));
}

void
EngineLatencyPanel::calibrate_audio ()
{
	// Clears the device before the page is switched, since enable() reads _measure_midi to choose
	// the port type and the back button's target.
	_measure_midi.reset ();
	_have_results = false;
	use_button.set_sensitive (false);
	show_no_results ();
	_dialog.pages ().set_current_page (1);
}

void
EngineLatencyPanel::calibrate_midi (MidiDeviceSettings s)
{
	_measure_midi = s;
	_have_results = false;
	use_button.set_sensitive (false);
	show_no_results ();
	_dialog.pages ().set_current_page (1);
}

void
EngineLatencyPanel::prepare ()
{
	// Has to be read before the stop below, after which the answer would be lost.
	// back_button_clicked() uses it to decide whether to leave the engine running.
	_engine_was_running = EngineControl::engine_is_running ();
	if (_engine_was_running) {
		EngineControl::engine ()->stop (true);
	}
	_dialog.push_state_without_latencies ();
	if (EngineControl::engine ()->prepare_for_latency_measurement ()) {
		disable ();
	}
	enable ();
}

void
EngineLatencyPanel::enable ()
{
	// The saved state may be null, for a device without one; the port names then fall back to
	// empty strings and the first row is chosen.
	EngineControl::State state = _dialog.get_saved_state_for_currently_displayed_backend_and_device ();
	vector<string> outputs, inputs;
	DataType const type = _measure_midi ? DataType::MIDI : DataType::AUDIO;
	EngineControl::engine ()->get_physical_outputs (type, outputs);
	EngineControl::engine ()->get_physical_inputs (type, inputs);

	if (!EngineControl::engine_is_running ()) {
		VelmorMessageDialog msg (_("Failed to start or connect to audio-engine.\n\nLatency calibration requires a working audio interface."));
		// The page is switched before the message runs, because run() blocks until it is answered;
		// the settings page is then already showing behind it.
		_dialog.pages ().set_current_page (0);
		msg.run ();
		return;
	}
	if (inputs.empty () || outputs.empty ()) {
		VelmorMessageDialog msg (_("Your selected audio configuration is playback- or capture-only.\n\nLatency calibration requires playback and capture"));
		_dialog.pages ().set_current_page (0);
		msg.run ();
		return;
	}

	// Dropping the old handler first keeps one handler on the button; otherwise every visit would
	// add another and one click would run them all.
	_back_connection.disconnect ();
	if (_measure_midi) {
		_back_connection = back_button.signal_clicked ().connect ([this] { _dialog.pages ().set_current_page (2); });
		_preamble_label.hide ();
	} else {
		_back_connection = back_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineLatencyPanel::back_button_clicked));
		_preamble_label.show ();
	}

	// Refills one drop-down and preselects the saved port. If that port is no longer among those
	// listed, active stays 0 and the first row is chosen. Both port vectors are known to be
	// non-empty here, so row 0 exists.
	auto fill = [this] (Glib::RefPtr<Gtk::ListStore> list, Gtk::ComboBox& combo, vector<string> const& ports, string const& saved) {
		list->clear ();
		int active = 0, n = 0;
		for (auto const& p : ports) {
			Gtk::TreeModel::Row row = *list->append ();
			row[_port_columns.port_name] = p;
			string pn = EngineControl::engine ()->get_pretty_name_by_name (p);
			if (pn.empty ()) {
				// Without a pretty name, the part after the first colon is shown:
				// "system:capture_1" becomes "capture_1", and a name without a colon is shown
				// whole.
				string::size_type c = p.find (':');
				pn = (c == string::npos) ? p : p.substr (c + 1);
			}
			row[_port_columns.pretty_name] = pn;
			if (p == saved) {
				active = n;
			}
			++n;
		}
		combo.set_active (active);
		combo.set_sensitive (true);
	};
	fill (_output_channel_list, playback_channel_combo, outputs, state ? state->lm_output : string ());
	fill (_input_channel_list, capture_channel_combo, inputs, state ? state->lm_input : string ());
	button.set_sensitive (true);
}

void
EngineLatencyPanel::disable ()
{
	_input_channel_list->clear ();
	_output_channel_list->clear ();
	button.set_sensitive (false);
	use_button.set_sensitive (false);
}

void
EngineLatencyPanel::button_clicked ()
{
	if (!_dialog.ui_sensitive ()) {
		return;
	}
	if (_running) {
		end_detection ();
	} else {
		start_detection ();
	}
}

void
EngineLatencyPanel::start_detection ()
{
	Gtk::TreeModel::iterator ci = capture_channel_combo.get_active ();
	Gtk::TreeModel::iterator pi = playback_channel_combo.get_active ();
	// An iterator is false when no row is chosen, as after disable() empties the lists; nothing
	// has been changed yet at this point.
	if (!ci || !pi) {
		return;
	}
	EngineControl::engine ()->set_latency_input_port ((*ci)[_port_columns.port_name]);
	EngineControl::engine ()->set_latency_output_port ((*pi)[_port_columns.port_name]);

	// A true return means the detector did not start, so the method leaves before the label, the
	// buttons or _running change.
	if (EngineControl::engine ()->start_latency_detection (_measure_midi ? true : false)) {
		return;
	}
	results_label.set_markup (string_compose ("<span weight=\"bold\" size=\"larger\">%1</span>", _("Detecting ...")));
	if (_measure_midi) {
		_timeout = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &EngineLatencyPanel::check_midi_measurement), 100);
	} else {
		_timeout = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &EngineLatencyPanel::check_audio_measurement), 100);
	}
	button_label.set_text (_("Cancel"));
	_have_results = false;
	use_button.set_sensitive (false);
	// The ports are locked during the measurement, so the rows that use_button_clicked() later
	// saves are the ones that were measured.
	capture_channel_combo.set_sensitive (false);
	playback_channel_combo.set_sensitive (false);
	_running = true;
}

// Shared by "Cancel" and by the checks when they finish. It leaves results_label alone, so the
// last text stays readable.
void
EngineLatencyPanel::end_detection ()
{
	_timeout.disconnect ();
	EngineControl::engine ()->stop_latency_detection ();
	button_label.set_text (_("Measure"));
	// A check that accepts a reading sets _have_results before calling this; a cancelled run still
	// has it false, because start_detection() cleared it.
	if (!_have_results) {
		use_button.set_sensitive (false);
	}
	capture_channel_combo.set_sensitive (true);
	playback_channel_combo.set_sensitive (true);
	_running = false;
}

// Timer callback: true keeps the poll going, false ends it. Readings that cannot be used yet
// return true, so the user can correct cable or level and watch the label change.
bool
EngineLatencyPanel::check_audio_measurement ()
{
	MTDM* mtdm = EngineControl::engine ()->mtdm ();
	if (!mtdm) {
		return true;
	}

	if (mtdm->resolve () < 0) {
		show_result (_("No signal detected "));
		return true;
	}
	// 0.707 of full scale is about -3 dB (20 * log10 0.707 = -3.01).
	if (mtdm->get_peak () > 0.707f) {
		show_result (_("Input signal is > -3dBFS. Lower the signal level (output gain, input gain) on the audio-interface."));
		return true;
	}
	// A high error may come from reversed polarity, so the reading is inverted and resolved again.
	// The stricter 0.2 limit below judges the error left after this second attempt.
	if (mtdm->err () > 0.3) {
		mtdm->invert ();
		mtdm->resolve ();
	}

	samplecnt_t const rate = EngineControl::engine ()->sample_rate ();
	if (rate == 0) {
		show_result (_("Disconnected from audio engine"));
		EngineControl::engine ()->stop_latency_detection ();
		return false;
	}

	int64_t const total = (int64_t) mtdm->del ();
	// The engine's own delay is taken off the round trip. At 48000 Hz, a total of 1024 samples
	// (21.333 ms) with a delay of 256 leaves 768 samples (16.000 ms).
	int64_t const extra = total - (int64_t) EngineControl::engine ()->latency_signal_delay ();
	char buf[256];
	snprintf (buf, sizeof (buf), "%s%d samples (%.3lf ms)\n%s%d samples (%.3lf ms)",
	          _("Detected roundtrip latency: "), (int) total, (double) (float) (total * 1000.f / rate),
	          _("Systemic latency: "), (int) extra, (double) (float) (extra * 1000.f / rate));
	string text (buf);

	bool solid = true;
	if (mtdm->err () > 0.2) {
		text += "\n";
		text += _("Large measurement deviation. Invalid result.");
		solid = false;
	}
	// Inverted polarity only adds a warning; it does not make the result unusable.
	if (mtdm->inv ()) {
		text += "\n";
		text += _("Signal polarity inverted (bad wiring).");
	}
	show_result (text);

	if (solid) {
		// Set before end_detection(), which tests it. The button still has to be enabled
		// afterwards, because start_detection() made it insensitive.
		_have_results = true;
		end_detection ();
		use_button.set_sensitive (true);
		return false;
	}
	return true;
}

bool
EngineLatencyPanel::check_midi_measurement ()
{
	MIDIDM* mididm = EngineControl::engine ()->mididm ();
	if (!mididm) {
		return true;
	}

	uint64_t const n = mididm->received ();
	// The mean counts only from the eleventh event on; until then 0 stands for "no reading" and is
	// reported below as no signal.
	int64_t const latency = n > 10 ? (int64_t) mididm->mean () : 0;
	double const deviation = n > 1 ? mididm->stddev () : 0.0;

	if (!mididm->ok () || latency == 0) {
		show_result (_("No signal detected "));
		return true;
	}

	samplecnt_t const rate = EngineControl::engine ()->sample_rate ();
	if (rate == 0) {
		show_result (_("Disconnected from audio engine"));
		EngineControl::engine ()->stop_latency_detection ();
		return false;
	}

	int64_t const extra = latency - (int64_t) EngineControl::engine ()->latency_signal_delay ();
	char buf[256];
	snprintf (buf, sizeof (buf), "%s%lld samples (%.1lf ms) dev: %.2f[spl]\n%s%lld samples (%.1lf ms)",
	          _("Detected roundtrip latency: "), (long long) latency, latency * 1000.0 / rate, deviation,
	          _("Systemic latency: "), (long long) extra, extra * 1000.0 / rate);
	string text (buf);

	bool have_result = false;
	// A result needs more than 200 events and a deviation of at most 50 samples. With 250 events,
	// a deviation of 20 is accepted with a jitter note, while 60 keeps the poll running.
	if (n <= 200) {
		text += " ";
		text += _("(averaging)");
	}
	if (deviation > 50.0) {
		text += " ";
		text += _("(too large jitter)");
	} else {
		if (deviation > 10.0) {
			text += " ";
			text += _("(large jitter)");
		}
		if (n > 200) {
			have_result = true;
		}
	}

	if (have_result) {
		_have_results = true;
		end_detection ();
		use_button.set_sensitive (true);
		show_result (text);
		return false;
	}
	// Reached only with a deviation above 50, since a steadier reading has ended above by now. The
	// limit counts received events, not time: without a signal the poll runs until it is
	// cancelled.
	if (n > 400) {
		_have_results = false;
		end_detection ();
		show_result (_("Timeout - large MIDI jitter."));
		return false;
	}
	show_result (text);
	return true;
}

void
EngineLatencyPanel::use_button_clicked ()
{
	if (!_dialog.ui_sensitive ()) {
		return;
	}
	std::shared_ptr<AudioBackend> b = EngineControl::backend ();
	if (_measure_midi) {
		MIDIDM* mididm = EngineControl::engine ()->mididm ();
		if (!mididm) {
			return;
		}
		// Same threshold as in check_midi_measurement(), so the value applied follows the reading
		// shown.
		int64_t const latency = mididm->received () > 10 ? (int64_t) mididm->mean () : 0;
		// The remainder is split evenly between the two directions, and integer division drops a
		// half sample: 701 with a delay of 100 gives 601 / 2 = 300. A negative value becomes 0
		// below, because converting it to unsigned would give a huge latency.
		int64_t v = (latency - (int64_t) EngineControl::engine ()->latency_signal_delay ()) / 2;
		uint32_t const value = v > 0 ? (uint32_t) v : 0;
		_measure_midi->input_latency = value;
		_measure_midi->output_latency = value;
		if (b) {
			b->set_systemic_midi_input_latency (_measure_midi->name, value);
			b->set_systemic_midi_output_latency (_measure_midi->name, value);
		}
		_dialog.pages ().set_current_page (2);
		return;
	}

	MTDM* mtdm = EngineControl::engine ()->mtdm ();
	if (!mtdm) {
		return;
	}
	// Half of the systemic part, rounded to whole samples: a round trip of 1024 with a delay of
	// 256 gives 384 for each direction.
	double const one_way = rint ((mtdm->del () - EngineControl::engine ()->latency_signal_delay ()) * 0.5);
	EngineControl::State state = _dialog.get_saved_state_for_currently_displayed_backend_and_device ();
	if (state) {
		Gtk::TreeModel::iterator ci = capture_channel_combo.get_active ();
		Gtk::TreeModel::iterator pi = playback_channel_combo.get_active ();
		if (ci) {
			// The names stored here are what enable() looks up to preselect the same ports next
			// time.
			state->lm_input = (*ci)[_port_columns.port_name];
		}
		if (pi) {
			state->lm_output = (*pi)[_port_columns.port_name];
		}
		_dialog.post_push ();
	}
	uint32_t const value = one_way > 0 ? (uint32_t) one_way : 0;
	_dialog.advanced_panel ().input_latency_adjustment.set_value (value);
	_dialog.advanced_panel ().output_latency_adjustment.set_value (value);

	// The dialog answers OK only when the backend accepts a new latency while running; otherwise
	// the user is left on the settings page with the values filled in.
	if (b && b->can_change_systemic_latency_when_running ()) {
		_dialog.pages ().set_current_page (0);
		_dialog.response (Gtk::RESPONSE_OK);
	} else {
		_dialog.pages ().set_current_page (0);
	}
}

void
EngineLatencyPanel::back_button_clicked ()
{
	if (!_dialog.ui_sensitive ()) {
		return;
	}
	EngineControl::engine ()->stop_latency_detection ();
	_dialog.pages ().set_current_page (0);
	std::shared_ptr<AudioBackend> b = EngineControl::backend ();
	// Stops an engine that was started just for the measurement; one that ran before the page was
	// opened is left running.
	if (b && b->can_change_systemic_latency_when_running () && !_engine_was_running && EngineControl::engine_is_running ()) {
		EngineControl::engine ()->stop (false);
	}
}
