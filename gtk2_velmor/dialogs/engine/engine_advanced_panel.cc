/*
 * Builds the monitoring, MIDI and latency controls of the engine dialog and moves their values to
 * and from the configuration, the backend and an EngineState. The widgets go straight into the
 * caller's table through attach, not into the expanders, so the expander handlers show and hide
 * them one by one. show_expanded brings them in line with the expanders. The monitoring choice
 * passes through three numberings, the combo row, the dialog's value and the engine's enum, and
 * the helpers at the top convert between them.
 */
#include "dialogs/engine/engine_advanced_panel.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "config/ui_config.h"

using namespace VELMOR;
using std::string;
using std::vector;

namespace {

// A combo without a model counts as empty.
int
n_entries (Gtk::ComboBoxText const& c)
{
	Glib::RefPtr<Gtk::TreeModel const> m = c.get_model ();
	return m ? (int) m->children ().size () : 0;
}

/* monitor model rows: 0 "Praxel" (software), 1 "Audio Hardware", 2 "Audio Driver" (external) */
int
monitor_row_to_value (int row)
{
	switch (row) {
	case 0: return 1;
	case 1: return 2;
	case 2: return 0;
	// This also covers the row number -1 that a combo gives when nothing is selected;
	// monitor_model_changed then leaves the configuration alone.
	default: return -1;
	}
}

int
monitor_value_to_row (int v)
{
	switch (v) {
	case 1: return 0;
	case 2: return 1;
	case 0: return 2;
	default: return -1;
	}
}

/* MonitorModel enum values in the engine: Hardware 0, Software 1, External 2.
 * The configuration values of this dialog: 0 driver (external), 1 program (software), 2 hardware. */
int
monitor_model_to_value (MonitorModel m)
{
	switch (m) {
	case ExternalMonitoring: return 0;
	case SoftwareMonitoring: return 1;
	case HardwareMonitoring: return 2;
	}
	// A model outside the three cases counts as software, the same fallback value_to_monitor_model
	// uses for the other direction.
	return 1;
}

MonitorModel
value_to_monitor_model (int v)
{
	switch (v) {
	case 0: return ExternalMonitoring;
	case 2: return HardwareMonitoring;
	default: return SoftwareMonitoring;
	}
}

} // namespace

EngineAdvancedPanel::EngineAdvancedPanel (Gtk::Window& dialog)
	: input_latency_adjustment (0, 0, 99999, 1, 10, 0)
	, input_latency_spin (input_latency_adjustment)
	, output_latency_adjustment (0, 0, 99999, 1, 10, 0)
	, output_latency_spin (output_latency_adjustment)
	, calibrate_audio_button (_("Calibrate Audio"))
	, midi_devices_button (_("Setup & Calibration"))
	, _dialog (dialog)
	, _monitor_expander (_("Hardware Monitoring"))
	, _latency_expander (_("Advanced Settings"))
	, _lbl_monitoring (_("Record Monitoring Handled by:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_midi_system (_("MIDI System:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_input_latency (_("Hardware Input Latency:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_output_latency (_("Hardware Output Latency:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_in_samples (_("samples"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_out_samples (_("samples"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
{
	_monitor_expander.set_expanded (true);
	_monitor_expander.property_expanded ().signal_changed ().connect (sigc::mem_fun (*this, &EngineAdvancedPanel::on_monitor_expand));
	monitor_model_combo.append_text (X_("Praxel"));
	monitor_model_combo.append_text (_("Audio Hardware"));
	// The third row exists only if the driver was already the configured model when the panel was
	// built. Code that selects a row must therefore check the row count first.
	if (Config && monitor_model_to_value (Config->get_monitoring_model ()) == 0) {
		monitor_model_combo.append_text (_("Audio Driver"));
	}

	for (Gtk::SpinButton* s : { &input_latency_spin, &output_latency_spin }) {
		s->set_digits (0);
		s->set_wrap (false);
		s->set_editable (true);
		s->set_can_focus (true);
	}

	_latency_expander.property_expanded ().signal_changed ().connect (sigc::mem_fun (*this, &EngineAdvancedPanel::on_latency_expand));
	_latency_expander.set_expanded (false);

	for (VelmorWidgets::VelmorButton* b : { &calibrate_audio_button, &midi_devices_button }) {
		b->set_name ("generic button");
		b->set_can_focus (true);
	}

	Gtk::Widget* no_show[] = { &_lbl_monitoring, &monitor_model_combo, &_lbl_input_latency, &_lbl_output_latency,
	                           &input_latency_spin, &output_latency_spin, &_lbl_in_samples, &_lbl_out_samples,
	                           &calibrate_audio_button, &midi_devices_button, &_lbl_midi_system, &midi_option_combo };
	for (auto* w : no_show) {
		// A show_all on the dialog would otherwise reveal the widgets of a closed section; now
		// only an explicit show does.
		w->set_no_show_all (true);
	}
}

uint32_t
EngineAdvancedPanel::input_latency () const
{
	/* gtkmm 2.4 reads an adjustment through a non-const call */
	return (uint32_t) const_cast<Gtk::Adjustment&> (input_latency_adjustment).get_value ();
}

uint32_t
EngineAdvancedPanel::output_latency () const
{
	return (uint32_t) const_cast<Gtk::Adjustment&> (output_latency_adjustment).get_value ();
}

void
EngineAdvancedPanel::set_latencies (double input, double output)
{
	input_latency_spin.set_value (input);
	output_latency_spin.set_value (output);
}

void
EngineAdvancedPanel::list_midi_options (AudioBackend& b, bool have_control)
{
	vector<string> opts = b.enumerate_midi_options ();
	// Without control of the backend, the list is filled only if there is exactly one option:
	// three options with have_control false leave the combo as it was.
	if (opts.size () == 1 || have_control) {
		Zedor2ezu::set_popdown_strings (midi_option_combo, opts);
		string cur = b.midi_option ();
		// A backend that reports no current option gets its first one selected.
		if (cur.empty () && !opts.empty ()) {
			cur = opts.front ();
		}
		midi_option_combo.set_active_text (cur);
	}
}

void
EngineAdvancedPanel::show_monitoring_model ()
{
	int const row = monitor_value_to_row (monitor_model_to_value (Config->get_monitoring_model ()));
	// External monitoring maps to value 0 and so to row 2. If the combo was built with only two
	// rows, the selection stays as it is.
	if (row >= 0 && row < n_entries (monitor_model_combo)) {
		monitor_model_combo.set_active (row);
	}
}

void
EngineAdvancedPanel::monitor_model_changed ()
{
	int const v = monitor_row_to_value (monitor_model_combo.get_active_row_number ());
	if (v < 0) {
		return;
	}
	// Writing only on a real difference means that selecting the row of the current model, as
	// show_monitoring_model does, saves nothing. Config must exist by now; only the constructor
	// checks for it.
	if (v != monitor_model_to_value (Config->get_monitoring_model ())) {
		Config->set_monitoring_model (value_to_monitor_model (v));
		Config->save_state ();
	}
}

void
EngineAdvancedPanel::show_latencies_of (EngineState const& state)
{
	set_latencies (state.input_latency, state.output_latency);
}

void
EngineAdvancedPanel::store (EngineState& state) const
{
	state.input_latency = input_latency ();
	state.output_latency = output_latency ();
	// The MIDI option is stored here, but show_latencies_of puts back the latencies alone; the
	// combo gets its selection in list_midi_options.
	state.midi_option = midi_option ();
}

void
EngineAdvancedPanel::attach (Gtk::Table& table, int row)
{
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	Gtk::AttachOptions both = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	// The panel takes columns 0 to 3 and six rows, from row to row + 5, so the caller's next free
	// row is row + 6.
	table.attach (_monitor_expander, 0, 4, row, row + 1, xopt, Gtk::SHRINK);
	table.attach (_lbl_monitoring, 0, 1, row + 1, row + 2, xopt, Gtk::SHRINK);
	table.attach (monitor_model_combo, 1, 2, row + 1, row + 2, xopt, Gtk::SHRINK);
	table.attach (_latency_expander, 0, 4, row + 2, row + 3, xopt, Gtk::SHRINK);
	table.attach (_lbl_midi_system, 0, 1, row + 3, row + 4, xopt, Gtk::SHRINK);
	table.attach (midi_option_combo, 1, 2, row + 3, row + 4, xopt, Gtk::SHRINK);
	table.attach (midi_devices_button, 3, 4, row + 3, row + 4, both, Gtk::SHRINK);
	table.attach (_lbl_input_latency, 0, 1, row + 4, row + 5, xopt, Gtk::SHRINK);
	table.attach (input_latency_spin, 1, 2, row + 4, row + 5, xopt, Gtk::SHRINK);
	table.attach (_lbl_in_samples, 2, 3, row + 4, row + 5, Gtk::SHRINK, Gtk::SHRINK);
	// This button spans two rows, beside both the input and the output latency.
	table.attach (calibrate_audio_button, 3, 4, row + 4, row + 6, both, both);
	table.attach (_lbl_output_latency, 0, 1, row + 5, row + 6, xopt, Gtk::SHRINK);
	table.attach (output_latency_spin, 1, 2, row + 5, row + 6, xopt, Gtk::SHRINK);
	table.attach (_lbl_out_samples, 2, 3, row + 5, row + 6, Gtk::SHRINK, Gtk::SHRINK);
}

void
EngineAdvancedPanel::show_expanded ()
{
	// The handlers' work is done directly because an expander that is already in the wanted state
	// reports no change. For the same reason the open monitoring expander needs its widgets shown
	// by hand below.
	on_latency_expand ();
	if (!_monitor_expander.get_expanded ()) {
		_monitor_expander.set_expanded (true);
	} else {
		_lbl_monitoring.show ();
		monitor_model_combo.show ();
	}
}

void
EngineAdvancedPanel::update_sensitivity (AudioBackend& b, bool running)
{
	// Latencies can be edited while the engine is stopped, or while it runs if the backend allows
	// that. The MIDI option can be changed only while stopped.
	bool const lat = !running || b.can_change_systemic_latency_when_running ();
	input_latency_spin.set_sensitive (lat);
	output_latency_spin.set_sensitive (lat);
	midi_option_combo.set_sensitive (!running);
}

void
EngineAdvancedPanel::update_calibration (AudioBackend& b)
{
	calibrate_audio_button.set_sensitive (b.can_measure_systemic_latency ());
}

void
EngineAdvancedPanel::on_monitor_expand ()
{
	/* the monitoring choice stays open */
	if (!_monitor_expander.get_expanded ()) {
		// Opening the expander is itself a change and brings another call of this handler, which
		// then finds it open and shows the widgets. That is why this call can simply return.
		_monitor_expander.set_expanded (true);
		return;
	}
	_lbl_monitoring.show ();
	monitor_model_combo.show ();
}

void
EngineAdvancedPanel::on_latency_expand ()
{
	Gtk::Widget* w[] = { &_lbl_input_latency, &_lbl_output_latency, &input_latency_spin, &output_latency_spin,
	                     &_lbl_in_samples, &_lbl_out_samples, &calibrate_audio_button, &_lbl_midi_system,
	                     &midi_option_combo, &midi_devices_button };
	if (_latency_expander.get_expanded ()) {
		for (auto* x : w) {
			x->show ();
		}
	} else {
		for (auto* x : w) {
			x->hide ();
		}
		if (!UIConfiguration::instance ().get_allow_to_resize_init_dialog ()) {
			// A window asked for 1 by 1 takes the smallest size its contents allow, so the dialog
			// gives up the room of the hidden rows. When the option lets the user resize the
			// dialog, its size is left alone.
			_dialog.resize (1, 1);
		}
	}
}
