/*
 * Runs the audio and MIDI set-up dialog: it fills its controls from the chosen backend, brings
 * back the settings remembered for that choice and hands the displayed values to the backend. A
 * choice works downwards, from backend to driver to device to rate, buffer size and periods, with
 * each handler refilling what depends on it. push_state_to_backend compares the controls with the
 * backend and applies the differences, and post_push then records the result in states. The
 * counter ignore_changes keeps nested handlers from restoring saved states, block_signals silences
 * the controls while they are refilled, and ignore_device_changes holds off device list updates
 * during a push.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include <gtkmm/main.h>
#include <gtkmm/separator.h>
#include <gtkmm/stock.h>

#include "zelt/event_loop.h"
#include "zelt/failed_constructor.h"
#include "zelt/locale_guard.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/mtdm.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"
#include "velmor/util/velmor.h"

#include "config/i18n.h"
#include "config/ui_config.h"
#include "config/utils.h"
#include "config/velmor_message_dialog.h"

#include "app/startup/command_line.h"
#include "app/startup/program.h"
#include "dialogs/engine_dialog.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;

#ifndef P_
#define P_(Singular, Plural, N) dngettext (GTK_VELMOR_TEXT_DOMAIN, Singular, Plural, N)
#endif


using std::vector;

namespace {

int64_t
now_seconds ()
{
	return (int64_t) time (NULL);
}

int
n_entries (Gtk::ComboBoxText& c)
{
	Glib::RefPtr<Gtk::TreeModel> m = c.get_model ();
	// A combo without a model counts as empty, so callers can compare the result with 0 without a
	// further test.
	return m ? (int) m->children ().size () : 0;
}

void
clear_combo (Gtk::ComboBoxText& c)
{
	Zedor2ezu::set_popdown_strings (c, vector<string> ());
}

/* monitor model rows: 0 "Praxel" (software), 1 "Audio Hardware", 2 "Audio Driver" (external) */
int
monitor_row_to_value (int row)
{
	switch (row) {
	case 0: return 1;
	case 1: return 2;
	case 2: return 0;
	// GTK reports -1 when no row is active; it comes out as -1 here, and monitor_model_changed
	// then does nothing.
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
	// config_parameter_changed tests for this -1 before it selects a row.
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
	// Reached for a value outside the three cases; software is the fallback, as in
	// value_to_monitor_model.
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

/* Whether the dialog chooses the backend's parameters. The engine says no set-up
 * is needed when it would join a server that already runs outside the program;
 * the dummy backend needs none either, but it runs inside the program and its
 * devices, rate and buffer size are the user's to choose. */
bool
dialog_controls_backend ()
{
	// The answer depends on the current backend, so both callers ask after set_backend has
	// succeeded.
	return EngineControl::engine ()->setup_required () || EngineControl::engine ()->current_backend_name () == "None (Dummy)";
}

bool
session_loaded (EngineControl const& ec)
{
	return ec.session () != 0;
}

} /* namespace */

AudioEngine*
EngineControl::engine ()
{
	return AudioEngine::instance ();
}

std::shared_ptr<AudioBackend>
EngineControl::backend ()
{
	// Without an engine this is an empty pointer, which lets callers cover "no engine" and "no
	// backend" with one test.
	return engine () ? engine ()->current_backend () : std::shared_ptr<AudioBackend> ();
}

bool
EngineControl::engine_is_running ()
{
	return engine () && engine ()->running ();
}

// The order of the steps matters: the combo of backends is filled first, then the engine's signals
// are connected, then the saved or default state is shown, and only after that are the controls'
// own signals connected.
EngineControl::EngineControl ()
	: VelmorDialog (_("Audio/MIDI Setup"), false, false)
	, input_latency_adjustment (0, 0, 99999, 1, 10, 0)
	, input_latency (input_latency_adjustment)
	, output_latency_adjustment (0, 0, 99999, 1, 10, 0)
	, output_latency (output_latency_adjustment)
	, start_stop_button (_("Stop"))
	, use_buffered_io_button (_("Use Buffered I/O"), VelmorWidgets::VelmorButton::led_default_elements)
	, try_autostart_button (_("Autostart"), VelmorWidgets::VelmorButton::led_default_elements)
	, calibrate_audio_button (_("Calibrate Audio"))
	, midi_devices_button (_("Setup & Calibration"))
	, update_devices_button (_("Refresh Devices"))
	, control_app_button (_("Device Control Panel"))
	, settings_table (4, 4, false)
	, latency_expander (_("Advanced Settings"))
	, monitor_expander (_("Hardware Monitoring"))
	, lbl_audio_system (_("Audio System:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_midi_system (_("MIDI System:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_driver (_("Driver:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_device (_("Device:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_input_device (_("Input Device:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_output_device (_("Output Device:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_sample_rate (_("Sample Rate:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_buffer_size (_("Buffer Size:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_periods (_("Periods:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_input_latency (_("Hardware Input Latency:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_output_latency (_("Hardware Output Latency:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_monitoring (_("Record Monitoring Handled by:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_in_samples (_("samples"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, lbl_out_samples (_("samples"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _latency_panel (*this)
	, _midi_panel (*this)
	, have_control (true)
	, ignore_changes (0)
	, ignore_device_changes (0)
	, block_signals (0)
	, started_at_least_once (false)
	, queue_device_changed (false)
	, desired_sample_rate (0)
{
	if (!UIConfiguration::instance ().get_allow_to_resize_init_dialog ()) {
		set_resizable (false);
	}
	set_name ("AudioMIDISetup");

	vector<string> backend_names;
	if (engine ()) {
		for (auto const* b : engine ()->available_backends ()) {
			backend_names.push_back (b->name);
		}
	}
	// A missing engine ends here too, since it leaves the list empty. The code after this point
	// may therefore use engine () without a test.
	if (backend_names.empty ()) {
		VelmorMessageDialog msg (string_compose (_("No audio/MIDI backends detected. %1 cannot run\n\n(This is a build/packaging/system error. It should never happen.)"), PROGRAM_NAME));
		msg.run ();
		throw failed_constructor ();
	}
	Zedor2ezu::set_popdown_strings (backend_combo, backend_names);

	// Expanded before its handler is connected, so on_monitor_expand does not run while the dialog
	// is still being put together.
	monitor_expander.set_expanded (true);
	monitor_expander.property_expanded ().signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::on_monitor_expand));
	monitor_model_combo.append_text (X_("Praxel"));
	monitor_model_combo.append_text (_("Audio Hardware"));
	// The third row exists only if the configuration already asks for external monitoring. The
	// combo has two or three rows, which is why config_parameter_changed checks the row against
	// their number.
	if (Config && monitor_model_to_value (Config->get_monitoring_model ()) == 0) {
		monitor_model_combo.append_text (_("Audio Driver"));
	}

	input_latency.set_digits (0);
	input_latency.set_wrap (false);
	input_latency.set_editable (true);
	input_latency.set_can_focus (true);
	output_latency.set_digits (0);
	output_latency.set_wrap (false);
	output_latency.set_editable (true);
	output_latency.set_can_focus (true);

	settings_table.set_row_spacings (6);
	settings_table.set_col_spacings (6);
	settings_table.set_border_width (12);
	settings_hbox.pack_start (settings_table, false, false);
	audio_vbox.pack_start (settings_hbox, false, false);
	buffer_size_duration_label.set_alignment (0.0, 0.5);

	latency_expander.property_expanded ().signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::on_latency_expand));
	latency_expander.set_expanded (false);

	notebook.append_page (audio_vbox, _("Audio"));
	notebook.append_page (_latency_panel, _("Latency"));
	notebook.append_page (_midi_panel, _("MIDI"));
	notebook.set_border_width (12);
	// With the tabs hidden, pages change through the buttons and set_current_page, and
	// on_switch_page prepares each page and its buttons.
	notebook.set_show_tabs (false);
	notebook.show_all ();
	notebook.set_name ("SettingsNotebook");
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (notebook, true, true);

	calibrate_audio_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::calibrate_audio_latency));
	midi_devices_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::configure_midi_devices));
	control_app_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::control_app_button_clicked));
	manage_control_app_sensitivity ();
	start_stop_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::start_stop_button_clicked));
	// Stays off until update_sensitivity finds a backend to start.
	start_stop_button.set_sensitive (false);
	update_devices_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::update_devices_button_clicked));
	update_devices_button.set_sensitive (false);
	use_buffered_io_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::use_buffered_io_button_clicked));
	use_buffered_io_button.set_sensitive (false);
	try_autostart_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::try_autostart_button_clicked));
	VelmorWidgets::VelmorButton* buttons[] = { &calibrate_audio_button, &midi_devices_button, &control_app_button,
	                                           &start_stop_button, &update_devices_button, &use_buffered_io_button,
	                                           &try_autostart_button };
	for (auto* b : buttons) {
		b->set_name ("generic button");
		b->set_can_focus (true);
	}
	start_stop_button.set_can_default (true);
	VelmorWidgets::set_tooltip (try_autostart_button,
	                            string_compose (_("Always try these settings when starting %1, if the same device is available"), PROGRAM_NAME));

	if (Config) {
		Config->ParameterChanged.connect (*this, ZELT::invalidator (*this),
		                                  [this] (std::string k) { config_parameter_changed (k); },
		                                  ZELT::EventLoop::get_event_loop_for_thread ());
	}
	XMLNode* audio_setup = Config ? Config->extra_xml ("AudioMIDISetup") : 0;

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	engine ()->Running.connect (running_connection, ZELT::invalidator (*this), [this] (uint32_t) { engine_running_cb (); }, loop);
	engine ()->Stopped.connect (stopped_connection, ZELT::invalidator (*this), [this] () { engine_stopped (); }, loop);
	// A halt is treated like a stop: both signals share one connection list and one handler, and
	// the reason passed along with a halt is not used.
	engine ()->Halted.connect (stopped_connection, ZELT::invalidator (*this), [this] (std::string) { engine_stopped (); }, loop);
	engine ()->DeviceListChanged.connect (devicelist_connection, ZELT::invalidator (*this), [this] () { device_list_changed (); }, loop);

	// Called by hand for the first values, since no change signal announces them. The rows of the
	// monitor combo must exist by now.
	config_parameter_changed ("try-autostart-engine");
	config_parameter_changed ("monitoring-model");

	if (audio_setup) {
		// This fails for a node of another kind, when no saved state can be made current, or when
		// the backend refuses the restored values; the first available backend is shown then.
		if (!set_state (*audio_setup)) {
			set_default_state ();
		}
	} else {
		set_default_state ();
	}

	update_sensitivity ();
	// Connected only now, because the set-up above calls the handlers itself. With the signals
	// live earlier, each combo being filled would have run its handler as well.
	connect_changed_signals ();

	notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &EngineControl::on_switch_page));
	connect_disconnect_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineControl::connect_disconnect_click));

	Gtk::Widget* no_show[] = { &connect_disconnect_button, &start_stop_button, &lbl_monitoring, &monitor_model_combo,
	                           &lbl_input_latency, &lbl_output_latency, &input_latency, &output_latency,
	                           &lbl_in_samples, &lbl_out_samples, &calibrate_audio_button, &midi_devices_button,
	                           &lbl_midi_system, &midi_option_combo };
	// These widgets are shown and hidden one by one, by on_latency_expand, on_monitor_expand,
	// update_sensitivity and the engine callbacks. Without the flag, the show_all calls in
	// build_notebook would bring them up regardless of that.
	for (auto* w : no_show) {
		w->set_no_show_all (true);
	}
}

EngineControl::~EngineControl ()
{
	// Makes on_switch_page return at once if the notebook reports a page change while it is being
	// taken apart.
	ignore_changes = 1;
	running_connection.disconnect ();
	stopped_connection.drop_connections ();
	devicelist_connection.disconnect ();
	drop_connections ();
}

/* ---------------------------------------------------------------- layout */

void
EngineControl::build_notebook ()
{
	// Copied into a vector first, because the loop below takes widgets out of the table it would
	// otherwise be walking.
	std::vector<Gtk::Widget*> children;
	for (auto c : settings_table.get_children ()) {
		children.push_back (c);
	}
	// Removed but not deleted, unlike the rows of the MIDI panel: these widgets are members of the
	// dialog and are attached again for the new backend. The spacers are managed, so they go when
	// they are removed.
	for (auto* c : children) {
		settings_table.remove (*c);
	}

	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	settings_table.attach (lbl_audio_system, 0, 1, 0, 1, xopt, Gtk::SHRINK);
	settings_table.attach (backend_combo, 1, 2, 0, 1, xopt, Gtk::SHRINK);
	settings_table.attach (engine_status, 2, 3, 0, 1, xopt, Gtk::SHRINK);
	engine_status.show ();

	if (have_control) {
		build_full_control_notebook ();
	} else {
		build_no_control_notebook ();
	}

	{
		// Keeps on_switch_page from acting on the change to page 0 below. That is why the action
		// area is filled by hand right after it.
		CounterGuard icm (ignore_changes);
		audio_vbox.show_all ();
		notebook.set_current_page (0);
		populate_action_area (0);
		on_latency_expand ();
		// A collapsed expander shows the two monitoring widgets through on_monitor_expand once it
		// opens. An open one sends no signal, and show_all has passed the widgets over, so they
		// are shown here.
		if (!monitor_expander.get_expanded ()) {
			monitor_expander.set_expanded (true);
		} else {
			lbl_monitoring.show ();
			monitor_model_combo.show ();
		}
	}
}

void
EngineControl::build_full_control_notebook ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	Gtk::AttachOptions both = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	int row;

	settings_table.attach (try_autostart_button, 3, 4, 0, 1, both, both);

	// Row of the refresh button in the right-hand column. It is 1 unless the buffered I/O button
	// takes that row or there is a driver row, and then it is 2. With separate devices it spans
	// two rows, for instance 2 to 4, beside both device combos.
	int btn = 1;
	if (b->can_use_buffered_io ()) {
		settings_table.attach (use_buffered_io_button, 3, 4, 1, 2, both, both);
		btn = 2;
	} else if (b->requires_driver_selection ()) {
		btn = 2;
	}
	if (b->can_request_update_devices ()) {
		int span = b->use_separate_input_and_output_devices () ? 2 : 1;
		settings_table.attach (update_devices_button, 3, 4, btn, btn + span, both, both);
	}

	Gtk::Widget* sep = Gtk::manage (new VelmorWidgets::VelmorHSpacer (1.0));
	settings_table.attach (*sep, 0, 4, 1, 2, xopt, Gtk::SHRINK, 4, 12);

	row = 2;
	if (b->requires_driver_selection ()) {
		settings_table.attach (lbl_driver, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
		settings_table.attach (driver_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
		row++;
	}

	if (b->use_separate_input_and_output_devices ()) {
		settings_table.attach (lbl_input_device, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
		settings_table.attach (input_device_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
		settings_table.attach (lbl_output_device, 0, 1, row + 1, row + 2, xopt, Gtk::SHRINK);
		settings_table.attach (output_device_combo, 1, 2, row + 1, row + 2, xopt, Gtk::SHRINK);
		// The combo that is not part of this layout is cleared, so that a device name from an
		// earlier backend is not left in it. set_current_state reads an empty device in a saved
		// state as "separate input and output devices".
		device_combo.set_active_text ("");
		row += 2;
	} else {
		settings_table.attach (lbl_device, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
		settings_table.attach (device_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
		input_device_combo.set_active_text ("");
		output_device_combo.set_active_text ("");
		row += 1;
	}

	settings_table.attach (lbl_sample_rate, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
	settings_table.attach (sample_rate_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
	settings_table.attach (lbl_buffer_size, 0, 1, row + 1, row + 2, xopt, Gtk::SHRINK);
	settings_table.attach (buffer_size_combo, 1, 2, row + 1, row + 2, xopt, Gtk::SHRINK);
	settings_table.attach (buffer_size_duration_label, 2, 3, row + 1, row + 2, Gtk::SHRINK, Gtk::SHRINK);

	// The last row of the settings above the second spacer; the rest is placed relative to it.
	// With one device combo, no driver and a choice of periods, the device is in row 2, the rate
	// in 3, the buffer size in 4 and the periods in 5, so last is 5 and the spacer goes to row 6.
	int last;
	if (b->can_set_period_size ()) {
		settings_table.attach (lbl_periods, 0, 1, row + 2, row + 3, xopt, Gtk::SHRINK);
		settings_table.attach (nperiods_combo, 1, 2, row + 2, row + 3, xopt, Gtk::SHRINK);
		settings_table.attach (control_app_button, 3, 4, row, row + 3, both, both);
		last = row + 2;
	} else {
		settings_table.attach (control_app_button, 3, 4, row, row + 2, both, both);
		last = row + 1;
	}

	sep = Gtk::manage (new VelmorWidgets::VelmorHSpacer (1.0));
	settings_table.attach (*sep, 0, 4, last + 1, last + 2, xopt, Gtk::SHRINK, 4, 12);
	settings_table.attach (monitor_expander, 0, 4, last + 2, last + 3, xopt, Gtk::SHRINK);
	settings_table.attach (lbl_monitoring, 0, 1, last + 3, last + 4, xopt, Gtk::SHRINK);
	settings_table.attach (monitor_model_combo, 1, 2, last + 3, last + 4, xopt, Gtk::SHRINK);
	settings_table.attach (latency_expander, 0, 4, last + 4, last + 5, xopt, Gtk::SHRINK);
	settings_table.attach (lbl_midi_system, 0, 1, last + 5, last + 6, xopt, Gtk::SHRINK);
	settings_table.attach (midi_option_combo, 1, 2, last + 5, last + 6, xopt, Gtk::SHRINK);
	settings_table.attach (midi_devices_button, 3, 4, last + 5, last + 6, both, Gtk::SHRINK);
	settings_table.attach (lbl_input_latency, 0, 1, last + 6, last + 7, xopt, Gtk::SHRINK);
	settings_table.attach (input_latency, 1, 2, last + 6, last + 7, xopt, Gtk::SHRINK);
	settings_table.attach (lbl_in_samples, 2, 3, last + 6, last + 7, Gtk::SHRINK, Gtk::SHRINK);
	// Spans the input and the output latency rows, since one calibration serves both.
	settings_table.attach (calibrate_audio_button, 3, 4, last + 6, last + 8, both, both);
	settings_table.attach (lbl_output_latency, 0, 1, last + 7, last + 8, xopt, Gtk::SHRINK);
	settings_table.attach (output_latency, 1, 2, last + 7, last + 8, xopt, Gtk::SHRINK);
	settings_table.attach (lbl_out_samples, 2, 3, last + 7, last + 8, Gtk::SHRINK, Gtk::SHRINK);
}

void
EngineControl::build_no_control_notebook ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	string txt = string_compose (_("%1 is already running. %2 will connect to it and use the existing settings."), b->name (), PROGRAM_NAME);
	// The text is set as markup, so it is escaped: a "&" or "<" in the backend's name would
	// otherwise break it.
	no_control_label.set_markup (string_compose ("<span weight=\"bold\" foreground=\"red\">%1</span>", Zedor2ezu::markup_escape_text (txt)));
	settings_table.attach (no_control_label, 0, 2, 1, 2, xopt, Gtk::SHRINK);
	int row = 2;
	// With a server that is already running, only what the backend can change live is offered. The
	// buffer size moves down to row 3 when the rate takes row 2.
	if (b->can_change_sample_rate_when_running ()) {
		settings_table.attach (lbl_sample_rate, 0, 1, 2, 3, xopt, Gtk::SHRINK);
		settings_table.attach (sample_rate_combo, 1, 2, 2, 3, xopt, Gtk::SHRINK);
		row = 3;
	}
	if (b->can_change_buffer_size_when_running ()) {
		settings_table.attach (lbl_buffer_size, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
		settings_table.attach (buffer_size_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
		settings_table.attach (buffer_size_duration_label, 2, 3, row, row + 1, xopt, Gtk::SHRINK);
	}
}

void
EngineControl::populate_action_area (int page)
{
	Gtk::Widget* w[] = { &start_stop_button, &connect_disconnect_button, &_latency_panel.button,
	                     &_latency_panel.use_button, &_latency_panel.back_button, &_midi_panel.back_button };
	// A GTK widget can have one parent, so the buttons are taken out of the area before those of
	// the new page are packed.
	for (auto* x : w) {
		if (x->get_parent ()) {
			x->get_parent ()->remove (*x);
		}
	}
	Gtk::ButtonBox* area = get_action_area ();
	switch (page) {
	case 0:
		// Nothing is shown on this page here: update_sensitivity shows or hides the start button,
		// and the engine callbacks show the connect button.
		if (have_control) {
			area->pack_end (start_stop_button, false, false);
		} else {
			area->pack_end (connect_disconnect_button, false, false);
		}
		break;
	case 1:
		area->pack_end (_latency_panel.button, false, false);
		area->pack_end (_latency_panel.use_button, false, false);
		area->pack_end (_latency_panel.back_button, false, false);
		area->show_all ();
		break;
	case 2:
		area->pack_end (_midi_panel.back_button, false, false);
		_midi_panel.back_button.show ();
		break;
	default:
		break;
	}
}

void
EngineControl::update_sensitivity ()
{
	// Works out from the backend, the engine's state and the number of entries in the combos which
	// controls can be used. It has to run again after a combo is refilled or the engine starts or
	// stops; the functions that do this end with a call to it.
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		start_stop_button.set_sensitive (false);
		return;
	}

	bool const running = engine_is_running ();
	int devices;
	if (b->use_separate_input_and_output_devices ()) {
		// The two lists are added up, so devices in one direction are enough.
		devices = n_entries (input_device_combo) + n_entries (output_device_combo);
	} else {
		devices = n_entries (device_combo);
	}

	bool bs = false;
	if (n_entries (buffer_size_combo) > 0) {
		if (!running) {
			bs = devices > 0;
		} else {
			// In the layout for a server that already runs there are no device combos, so an empty
			// device list does not count against changing the size there.
			bs = b->can_change_buffer_size_when_running () && (devices > 0 || !have_control);
		}
	}
	buffer_size_combo.set_sensitive (bs);

	bool const lat = !running || b->can_change_systemic_latency_when_running ();
	input_latency.set_sensitive (lat);
	output_latency.set_sensitive (lat);

	bool sr = false;
	if (n_entries (sample_rate_combo) > 0 && !running) {
		// A loaded session fixes the rate. The exception is a desired rate that differs from the
		// one shown: with 48000 desired and 44100 displayed, the user may still choose.
		sr = !session_loaded (*this) || (desired_sample_rate != 0 && (float) desired_sample_rate != get_rate ());
	}
	// This is read back as a flag too: set_current_state and maybe_display_saved_state leave the
	// rate alone while the combo is insensitive.
	sample_rate_combo.set_sensitive (sr);

	nperiods_combo.set_sensitive (n_entries (nperiods_combo) > 0 && !running);

	if (have_control) {
		start_stop_button.set_sensitive (true);
		start_stop_button.show ();
		update_devices_button.set_sensitive (!running && b->can_request_update_devices ());
		use_buffered_io_button.set_sensitive (!running && b->can_use_buffered_io ());
		start_stop_button.set_text (running ? S_("Engine|Stop") : S_("Engine|Start"));
	} else {
		start_stop_button.set_sensitive (false);
		start_stop_button.hide ();
	}

	// The devices are locked only while the dialog's own engine runs; for a server outside the
	// program they are not.
	bool const dev = !(running && have_control);
	device_combo.set_sensitive (dev);
	input_device_combo.set_sensitive (dev);
	output_device_combo.set_sensitive (dev);
	driver_combo.set_sensitive (dev && b->requires_driver_selection () && n_entries (driver_combo) > 0);
	midi_option_combo.set_sensitive (!running);
}

void
EngineControl::manage_control_app_sensitivity ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	// The constructor calls this before it has chosen a backend, so there may be none yet.
	if (!b) {
		return;
	}
	if (!b->control_app_name ().empty ()) {
		control_app_button.set_sensitive (true);
		control_app_button.show ();
	} else {
		control_app_button.set_sensitive (false);
		control_app_button.hide ();
	}
	calibrate_audio_button.set_sensitive (b->can_measure_systemic_latency ());
}

void
EngineControl::connect_changed_signals ()
{
	backend_combo_connection = backend_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::backend_changed));
	driver_combo_connection = driver_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::driver_changed));
	sample_rate_combo_connection = sample_rate_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::sample_rate_changed));
	buffer_size_combo_connection = buffer_size_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::buffer_size_changed));
	nperiods_combo_connection = nperiods_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::nperiods_changed));
	device_combo_connection = device_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::device_changed));
	midi_option_combo_connection = midi_option_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::midi_option_changed));
	input_device_combo_connection = input_device_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::input_device_changed));
	output_device_combo_connection = output_device_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::output_device_changed));
	input_latency_connection = input_latency.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::latency_changed));
	output_latency_connection = output_latency.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::latency_changed));
	monitor_model_connection = monitor_model_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::monitor_model_changed));
}

std::vector<sigc::connection*>
EngineControl::changed_signal_connections ()
{
	// monitor_model_connection is left out: its handler works on the configuration alone and does
	// not touch the backend or the other combos. A new control whose handler does touch them
	// belongs in this list.
	return { &backend_combo_connection, &driver_combo_connection, &sample_rate_combo_connection,
	         &buffer_size_combo_connection, &nperiods_combo_connection, &device_combo_connection,
	         &input_device_combo_connection, &output_device_combo_connection,
	         &midi_option_combo_connection, &input_latency_connection, &output_latency_connection };
}

void
EngineControl::block_changed_signals ()
{
	// The counter lets blocks nest. Only the outermost call blocks the connections, so an inner
	// pair, such as the one in list_devices, does not unblock them too early.
	if (block_signals++ == 0) {
		for (sigc::connection* c : changed_signal_connections ()) {
			c->block ();
		}
	}
}

void
EngineControl::unblock_changed_signals ()
{
	// Each call must pair with one block_changed_signals; the signals come back when the outermost
	// pair closes.
	if (--block_signals == 0) {
		for (sigc::connection* c : changed_signal_connections ()) {
			c->unblock ();
		}
	}
}

void
EngineControl::on_monitor_expand ()
{
	// The section cannot be closed. Expanding it again sends the same signal, and that second call
	// shows the widgets.
	if (!monitor_expander.get_expanded ()) {
		monitor_expander.set_expanded (true);
		return;
	}
	lbl_monitoring.show ();
	monitor_model_combo.show ();
}

void
EngineControl::on_latency_expand ()
{
	Gtk::Widget* w[] = { &lbl_input_latency, &lbl_output_latency, &input_latency, &output_latency,
	                     &lbl_in_samples, &lbl_out_samples, &calibrate_audio_button, &lbl_midi_system,
	                     &midi_option_combo, &midi_devices_button };
	if (latency_expander.get_expanded ()) {
		for (auto* x : w) {
			x->show ();
		}
	} else {
		for (auto* x : w) {
			x->hide ();
		}
		if (!UIConfiguration::instance ().get_allow_to_resize_init_dialog ()) {
			// GTK raises the size of 1 by 1 to what the contents need, so the window shrinks after
			// the rows are hidden. A window that the user may resize is left as it is.
			resize (1, 1);
		}
	}
}

void
EngineControl::configure_midi_devices ()
{
	notebook.set_current_page (2);
}

void
EngineControl::on_switch_page (GtkNotebookPage*, guint page_num)
{
	// Whoever changes the page under ignore_changes looks after the action area itself, as
	// build_notebook does.
	if (ignore_changes) {
		return;
	}
	if (page_num == 2) {
		show_midi_page ();
	} else if (page_num == 1) {
		_latency_panel.prepare ();
	} else {
		if (page_num == 0) {
			// Back on the audio page no MIDI device is being measured any more. Were it
			// remembered, the next push would switch the other MIDI devices off.
			_latency_panel.forget_midi_device ();
			update_sensitivity ();
		}
		if (_latency_panel.running ()) {
			_latency_panel.end_detection ();
		}
	}
	populate_action_area (page_num);
}

void
EngineControl::on_show ()
{
	VelmorDialog::on_show ();
	// Running engines keep their backend: choosing it again would rebuild the page and reset the
	// status to stopped. The device's lists are brought up to date in both cases.
	if (!backend () || !engine_is_running ()) {
		backend_changed ();
	}
	device_changed ();
	start_stop_button.grab_focus ();
}

void
EngineControl::on_map ()
{
	// The hint has to be set before the window is mapped to be sure to have an effect, hence
	// before the base class does its part.
	if (!session_loaded (*this)) {
		set_type_hint (Gdk::WINDOW_TYPE_HINT_NORMAL);
	} else if (UIConfiguration::instance ().get_all_floating_windows_are_dialogs ()) {
		set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	} else {
		set_type_hint (Gdk::WINDOW_TYPE_HINT_UTILITY);
	}
	VelmorDialog::on_map ();
}

void
EngineControl::on_response (int id)
{
	if (id == Gtk::RESPONSE_OK) {
		pop_splash ();
	}
	Gtk::Dialog::on_response (id);
}

bool
EngineControl::on_delete_event (GdkEventAny* ev)
{
	if (_latency_panel.running () || notebook.get_current_page () == 2) {
		_latency_panel.end_detection ();
	}
	return VelmorDialog::on_delete_event (ev);
}

/* ------------------------------------------------------ applying settings */

int
EngineControl::push_state_to_backend (bool start)
{
	// Returns 0 when the values are in place, 1 when a value was refused or the engine would not
	// stop, and -1 when the engine could not be started. start_engine chooses its message by the
	// sign. Having no backend counts as success, as there is nothing to apply.
	std::shared_ptr<AudioBackend> b = backend ();
	// While this counter is raised device_list_changed returns at once, so the combos read below
	// are not refilled halfway through the push.
	CounterGuard idc (ignore_device_changes);

	if (!b) {
		return 0;
	}

	// Remembered now, because the engine may be stopped below and must then be started again at
	// the end.
	bool const was_running = engine_is_running ();

	bool change_driver = false, change_device = false, change_rate = false, change_bufsize = false;
	bool change_nperiods = false, change_latency = false, change_midi = false, change_buffered_io = false;

	/* an empty buffer-size list gives 0: "no size chosen", which never counts as a change */
	uint32_t const bufsize = get_buffer_size ();

	if (have_control) {
		// Once the engine has run with this backend, only differences are applied. Before that,
		// the else branch marks each setting the backend supports as changed, even where the
		// values happen to agree, so that the backend starts from what the dialog shows.
		if (started_at_least_once) {
			if (b->requires_driver_selection () && get_driver () != b->driver_name ()) {
				change_driver = true;
			}
			if (b->use_separate_input_and_output_devices ()) {
				if (get_input_device_name () != b->input_device_name () || get_output_device_name () != b->output_device_name ()) {
					change_device = true;
				}
			} else if (get_device_name () != b->device_name ()) {
				change_device = true;
			}
			// device_changed gives the new name to a stopped backend at once, so the names
			// compared above can already be equal. The flag keeps that change from being missed.
			if (queue_device_changed) {
				change_device = true;
			}
			if (get_rate () != b->sample_rate ()) {
				change_rate = true;
			}
			if (bufsize != 0 && bufsize != b->buffer_size ()) {
				change_bufsize = true;
			}
			if (b->can_set_period_size () && n_entries (nperiods_combo) > 0 && get_nperiods () != b->period_size ()) {
				change_nperiods = true;
			}
			if (get_midi_option () != b->midi_option ()) {
				change_midi = true;
			}
			if (b->can_use_buffered_io () && get_use_buffered_io () != b->get_use_buffered_io ()) {
				change_buffered_io = true;
			}
			if (get_input_latency () != b->systemic_input_latency () || get_output_latency () != b->systemic_output_latency ()) {
				change_latency = true;
			}
		} else {
			change_device = change_rate = change_latency = change_midi = true;
			change_bufsize = bufsize != 0;
			change_driver = b->requires_driver_selection ();
			change_buffered_io = b->can_use_buffered_io ();
			change_nperiods = b->can_set_period_size () && n_entries (nperiods_combo) > 0;
		}
	} else {
		// Rate and buffer size are the only settings this layout offers, so nothing else is
		// compared.
		if (get_rate () != b->sample_rate ()) {
			change_rate = true;
		}
		if (bufsize != 0 && bufsize != b->buffer_size ()) {
			change_bufsize = true;
		}
	}

	queue_device_changed = false;

	if (!have_control) {
		// Refused before anything is set, so a server outside the program is not left with half of
		// the changes.
		if ((change_rate && !b->can_change_sample_rate_when_running ()) ||
		    (change_bufsize && !b->can_change_buffer_size_when_running ())) {
			return 1;
		}
		if (change_rate) {
			b->set_sample_rate (get_rate ());
		}
		if (change_bufsize) {
			b->set_buffer_size (bufsize);
		}
		if (start) {
			if (engine ()->start ()) {
				ZELT::error << string_compose (_("Could not start backend engine %1"), b->name ()) << ZELT::endmsg;
				return -1;
			}
		}
		post_push ();
		return 0;
	}

	// The first five changes need a stopped engine with any backend; latency, rate and buffer size
	// only with one that cannot change them live. Going from 48000 to 44100 Hz on such a backend
	// stops a running engine, sets the rate and starts it again below.
	bool restart_required = change_driver || change_device || change_nperiods || change_midi || change_buffered_io ||
	                        (change_latency && !b->can_change_systemic_latency_when_running ()) ||
	                        (change_rate && !b->can_change_sample_rate_when_running ()) ||
	                        (change_bufsize && !b->can_change_buffer_size_when_running ());

	if (restart_required && was_running) {
		if (engine ()->stop (false)) {
			return 1;
		}
	}

	// The order follows the dependencies: the driver decides which devices there are, and the
	// device which rates and sizes it takes. The setters return non-zero when they fail, and the
	// push ends at the first failure with the earlier values already set.
	if (change_driver && b->set_driver (get_driver ())) {
		ZELT::error << string_compose (_("Cannot set driver to %1"), get_driver ()) << ZELT::endmsg;
		return 1;
	}
	if (change_device) {
		if (b->use_separate_input_and_output_devices ()) {
			if (b->set_input_device_name (get_input_device_name ())) {
				ZELT::error << string_compose (_("Cannot set input device name to %1"), get_input_device_name ()) << ZELT::endmsg;
				return 1;
			}
			if (b->set_output_device_name (get_output_device_name ())) {
				ZELT::error << string_compose (_("Cannot set output device name to %1"), get_output_device_name ()) << ZELT::endmsg;
				return 1;
			}
		} else if (b->set_device_name (get_device_name ())) {
			ZELT::error << string_compose (_("Cannot set device name to %1"), get_device_name ()) << ZELT::endmsg;
			return 1;
		}
	}
	if (change_rate && b->set_sample_rate (get_rate ())) {
		ZELT::error << string_compose (_("Cannot set sample rate to %1"), get_rate ()) << ZELT::endmsg;
		return 1;
	}
	if (change_bufsize && b->set_buffer_size (bufsize)) {
		ZELT::error << string_compose (_("Cannot set buffer size to %1"), bufsize) << ZELT::endmsg;
		return 1;
	}
	if (change_nperiods && b->set_peridod_size (get_nperiods ())) {
		ZELT::error << string_compose (_("Cannot set periods to %1"), get_nperiods ()) << ZELT::endmsg;
		return 1;
	}
	if (change_latency) {
		if (b->set_systemic_input_latency (get_input_latency ())) {
			ZELT::error << string_compose (_("Cannot set input latency to %1"), get_input_latency ()) << ZELT::endmsg;
			return 1;
		}
		if (b->set_systemic_output_latency (get_output_latency ())) {
			ZELT::error << string_compose (_("Cannot set output latency to %1"), get_output_latency ()) << ZELT::endmsg;
			return 1;
		}
	}
	if (change_midi) {
		b->set_midi_option (get_midi_option ());
	}
	if (change_buffered_io) {
		b->set_use_buffered_io (get_use_buffered_io ());
	}

	MidiDeviceSettings const& measure_midi = _latency_panel.measured_midi_device ();
	for (auto const& d : _midi_panel.devices ()) {
		// While one MIDI device is measured it is the only one switched on, and no MIDI latencies
		// are sent. The comparison is between pointers, so it relies on update_devices keeping the
		// same object for a device. show_midi_page switches the others back on later.
		if (measure_midi) {
			b->set_midi_device_enabled (d->name, d == measure_midi);
			continue;
		}
		b->set_midi_device_enabled (d->name, d->enabled);
		if (b->can_set_systemic_midi_latencies ()) {
			b->set_systemic_midi_input_latency (d->name, d->input_latency);
			b->set_systemic_midi_output_latency (d->name, d->output_latency);
		}
	}

	// An engine that was stopped above is started again even if the caller did not ask for a
	// start.
	if (start || (restart_required && was_running)) {
		if (engine ()->start ()) {
			return -1;
		}
	}

	post_push ();
	return 0;
}

bool
EngineControl::start_engine ()
{
	int rv = push_state_to_backend (true);
	// A negative result means that the engine did not start, so the backend's own message is
	// shown. A positive one comes from a setting that was refused, for which there is one general
	// text.
	if (rv < 0) {
		VelmorMessageDialog msg (*this, engine ()->last_backend_error ());
		msg.run ();
	} else if (rv > 0) {
		VelmorMessageDialog msg (*this, _("Could not configure Audio/MIDI engine with given settings."));
		msg.run ();
	}
	return rv == 0;
}

bool
EngineControl::stop_engine (bool for_latency)
{
	return engine ()->stop (for_latency) == 0;
}

void
EngineControl::post_push ()
{
	// The state is looked up by the values now on display. If there is one, it is overwritten in
	// place; if not, save_state adds one, so state is not empty after this.
	State state = get_saved_state_for_currently_displayed_backend_and_device ();
	if (state) {
		store_state (state);
	} else {
		state = save_state ();
	}
	// A push to a stopped engine saves the values but does not mark them as the set-up that ran
	// last.
	if (engine_is_running ()) {
		states.set_active (state);
	}
	// store_state and set_active change what the list is sorted by without sorting it.
	states.sort ();
	if (have_control) {
		manage_control_app_sensitivity ();
	}
}

void
EngineControl::engine_running_cb ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	/* A server that runs at a rate or buffer size of its own overrides the
	 * values asked for: the saved state (found under the values asked for)
	 * then keeps what the engine really runs with, so that the dialog offers
	 * it again next time. */
	State asked = get_saved_state_for_currently_displayed_backend_and_device ();
	Zedor2ezu::set_active_text_if_present (buffer_size_combo, bufsize_as_string (b->buffer_size ()));
	sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (b->sample_rate ()));
	if (b->can_set_period_size ()) {
		Zedor2ezu::set_active_text_if_present (nperiods_combo, ZELT::uint32_to_string (b->period_size ()));
	}
	// With 48000 asked for and a server at 44100, asked was looked up while the combo still showed
	// 48000. The combo now shows 44100, so store_state writes that into the same state and no
	// second one is created.
	if (asked && asked->active && (asked->sample_rate != b->sample_rate () || asked->buffer_size != b->buffer_size ())) {
		store_state (asked);
		states.sort ();
	}
	connect_disconnect_button.set_label (string_compose (_("Disconnect from %1"), b->name ()));
	connect_disconnect_button.show ();
	// From now on a push compares the values with the backend's and applies only the differences,
	// until backend_changed clears this.
	started_at_least_once = true;
	engine_status.set_markup (string_compose ("<span foreground=\"green\">%1</span>", have_control ? _("Running") : _("Connected")));
	update_sensitivity ();
}

void
EngineControl::engine_stopped ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (b) {
		connect_disconnect_button.set_label (string_compose (_("Connect to %1"), b->name ()));
		connect_disconnect_button.show ();
	}
	if (have_control) {
		engine_status.set_markup (string_compose ("<span foreground=\"red\">%1</span>", _("Stopped")));
	} else {
		engine_status.set_markup ("");
	}
	update_sensitivity ();
}

void
EngineControl::device_list_changed ()
{
	if (ignore_device_changes) {
		return;
	}
	// The lists are renewed without putting saved settings back over what the user has on display:
	// device_changed restores a state only when it finds this counter at 0.
	CounterGuard icm (ignore_changes);
	// While the engine runs the audio device lists stay as they are, and only the MIDI devices are
	// read again below.
	if (!engine_is_running ()) {
		list_devices ();
	}
	midi_option_changed ();
	if (notebook.get_current_page () == 2) {
		if (_midi_panel.devices ().empty ()) {
			notebook.set_current_page (0);
		} else {
			_midi_panel.refresh ();
		}
	}
}

void
EngineControl::start_stop_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	if (!backend ()) {
		return;
	}
	if (engine_is_running ()) {
		engine ()->stop (false);
		response (Gtk::RESPONSE_OK);
	} else {
		if (start_engine ()) {
			response (Gtk::RESPONSE_OK);
		} else {
			// on_response takes the splash screen down only for RESPONSE_OK, so after a failed
			// start it stays.
			response (Gtk::RESPONSE_ACCEPT);
		}
	}
}

void
EngineControl::connect_disconnect_click ()
{
	if (engine_is_running ()) {
		engine ()->stop (false);
		return;
	}
	if (!session_loaded (*this)) {
		pop_splash ();
		hide ();
		// Gives GTK the chance to carry out the hiding before start_engine keeps this thread busy.
		VELMOR::GUIIdle ();
	}
	start_engine ();
	if (!session_loaded (*this)) {
		response (Gtk::RESPONSE_OK);
	}
}

void
EngineControl::update_devices_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	if (b->update_devices ()) {
		device_list_changed ();
		// device_list_changed works under ignore_changes and restores nothing, so the saved choice
		// is brought back here. It is tried anew because its device may have just appeared.
		if (set_state_for_backend (backend_combo.get_active_text ())) {
			maybe_display_saved_state ();
		}
	}
}

void
EngineControl::use_buffered_io_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	bool yn = !use_buffered_io_button.get_active ();
	use_buffered_io_button.set_active (yn);
	// Passed on at once, so the next push finds no difference in this setting. The button is
	// insensitive while the engine runs, so this does not change a running one.
	b->set_use_buffered_io (yn);
}

void
EngineControl::try_autostart_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	Config->set_try_autostart_engine (!try_autostart_button.get_active ());
	// Read back from the configuration, so the button shows what is stored there.
	try_autostart_button.set_active (Config->get_try_autostart_engine ());
}

void
EngineControl::control_app_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	std::shared_ptr<AudioBackend> b = backend ();
	if (b) {
		b->launch_control_app ();
	}
}

void
EngineControl::config_parameter_changed (std::string const& p)
{
	if (p == "try-autostart-engine") {
		try_autostart_button.set_active (Config->get_try_autostart_engine ());
	} else if (p == "monitoring-model") {
		int row = monitor_value_to_row (monitor_model_to_value (Config->get_monitoring_model ()));
		// The row is -1 for an unknown value, and the "Audio Driver" row may not exist; in both
		// cases the combo keeps its selection.
		if (row >= 0 && row < n_entries (monitor_model_combo)) {
			monitor_model_combo.set_active (row);
		}
	}
}

/* ---------------------------------------------------------------- choices */

void
EngineControl::backend_changed ()
{
	// The combos refilled below would otherwise run their own handlers in the middle of the
	// change. Those that are needed are called by hand.
	SignalBlocker blocker (*this, "backend_changed");
	string const backend_name = backend_combo.get_active_text ();
	std::shared_ptr<AudioBackend> b = engine ()->set_backend (backend_name, VELMOR_COMMAND_LINE::backend_client_name, "");
	if (!b) {
		return;
	}

	// Asked after set_backend, because it concerns the new backend, and before build_notebook,
	// which chooses the layout by it.
	have_control = dialog_controls_backend ();

	build_notebook ();
	// update_devices keeps settings by device name. Without this, a device that two backends call
	// by the same name would carry its settings from one to the other.
	_midi_panel.clear ();

	if (b->requires_driver_selection ()) {
		// driver_changed lists the devices of the selected driver. With no drivers there is
		// nothing to list them for, and the step is skipped.
		if (set_driver_popdown_strings ()) {
			driver_changed ();
		}
	} else {
		list_devices ();
	}

	update_midi_options ();
	connect_disconnect_button.hide ();
	midi_option_changed ();

	// Nothing has been pushed to this backend yet, so the next push has to send the full set of
	// values.
	started_at_least_once = false;
	engine_stopped ();

	if (!have_control) {
		// Without control the device lists may be empty, and then device_changed has not filled
		// the sizes. They are filled here, and the size the server uses is selected if it is in
		// the list.
		set_buffersize_popdown_strings ();
		Zedor2ezu::set_active_text_if_present (buffer_size_combo, bufsize_as_string (b->buffer_size ()));
	}
	// set_current_state calls this function again. set_state_for_backend raises ignore_changes
	// around that call, so the inner run skips both restoring steps and the recursion ends there.
	if (have_control && !ignore_changes) {
		set_state_for_backend (backend_name);
	}
	if (!ignore_changes) {
		maybe_display_saved_state ();
	}
	if (!UIConfiguration::instance ().get_allow_to_resize_init_dialog ()) {
		resize (1, 1);
	}
}

void
EngineControl::driver_changed ()
{
	SignalBlocker blocker (*this, "driver_changed");
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	// The backend has to know the driver before list_devices asks it for the devices.
	b->set_driver (driver_combo.get_active_text ());
	list_devices ();
	if (!ignore_changes) {
		maybe_display_saved_state ();
	}
}

bool
EngineControl::set_driver_popdown_strings ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	vector<string> drivers = b->enumerate_drivers ();
	if (drivers.empty ()) {
		return false;
	}
	string current = b->driver_name ();
	// The backend's current driver stays selected while it is still offered; otherwise the first
	// in the list takes its place.
	if (std::find (drivers.begin (), drivers.end (), current) == drivers.end ()) {
		current = drivers.front ();
	}
	Zedor2ezu::set_popdown_strings (driver_combo, drivers);
	driver_combo.set_active_text (current);
	return true;
}

string
EngineControl::get_default_device (string const& current, vector<string> const& devices)
{
	// The choice falls, in this order, on the current device, the standard default, the first
	// device other than the standard "none", and the first entry. If the current device is gone
	// and the list holds "none" followed by one card, the card is chosen. An empty list gives an
	// empty string.
	if (std::find (devices.begin (), devices.end (), current) != devices.end ()) {
		return current;
	}
	string const def = AudioBackend::get_standard_device_name (DeviceDefault);
	if (std::find (devices.begin (), devices.end (), def) != devices.end ()) {
		return def;
	}
	string const none = AudioBackend::get_standard_device_name (DeviceNone);
	for (auto const& d : devices) {
		if (d != none) {
			return d;
		}
	}
	return devices.empty () ? string () : devices.front ();
}

static bool
fill_device_combo (Gtk::ComboBoxText& combo, vector<AudioBackend::DeviceStatus> const& all, string const& current)
{
	vector<string> names;
	// Unlike the MIDI panel this lists devices that are not available too; the flag is not looked
	// at.
	for (auto const& d : all) {
		names.push_back (d.name);
	}
	if (names.empty ()) {
		// The combo is left as it was; list_devices clears the device combos when it gets no
		// devices at all.
		return false;
	}
	Zedor2ezu::set_popdown_strings (combo, names);
	combo.set_active_text (EngineControl::get_default_device (current, names));
	return true;
}

bool
EngineControl::set_device_popdown_strings ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	return fill_device_combo (device_combo, b->enumerate_devices (), b->device_name ());
}

bool
EngineControl::set_input_device_popdown_strings ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	return fill_device_combo (input_device_combo, b->enumerate_input_devices (), b->input_device_name ());
}

bool
EngineControl::set_output_device_popdown_strings ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	return fill_device_combo (output_device_combo, b->enumerate_output_devices (), b->output_device_name ());
}

void
EngineControl::list_devices ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	bool devices_available = false;
	// With separate devices two combos are filled, and each would run a handler. The signals are
	// held back so that device_changed runs once, with both names in place.
	block_changed_signals ();
	if (b->use_separate_input_and_output_devices ()) {
		bool in = set_input_device_popdown_strings ();
		bool out = set_output_device_popdown_strings ();
		// Devices in one direction are enough to go on. Both lists have been filled by then, as
		// the calls are made before the test.
		devices_available = in || out;
	} else {
		devices_available = set_device_popdown_strings ();
	}
	unblock_changed_signals ();

	if (devices_available) {
		device_changed ();
	} else {
		clear_combo (device_combo);
		clear_combo (input_device_combo);
		clear_combo (output_device_combo);
	}
	update_sensitivity ();
}

void
EngineControl::device_changed ()
{
	SignalBlocker blocker (*this, "device_changed");
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}

	string device_name_in, device_name_out;
	bool const separate = b->use_separate_input_and_output_devices ();
	if (separate) {
		device_name_in = get_input_device_name ();
		device_name_out = get_output_device_name ();
	} else {
		device_name_in = get_device_name ();
	}

	// The comparison must come before the names are set below, since afterwards they are equal.
	// queue_device_changed carries the result on to the next push.
	if (have_control) {
		if (separate) {
			if (device_name_in != b->input_device_name () || device_name_out != b->output_device_name ()) {
				queue_device_changed = true;
			}
		} else if (device_name_in != b->device_name ()) {
			queue_device_changed = true;
		}
	} else {
		queue_device_changed = false;
	}

	// A stopped backend follows the choice at once; a running engine keeps its device until
	// push_state_to_backend has stopped it.
	if (!engine_is_running ()) {
		if (separate) {
			b->set_input_device_name (device_name_in);
			b->set_output_device_name (device_name_out);
		} else {
			b->set_device_name (device_name_in);
		}
	}

	// Taken before the guard raises the counter. Only the outermost change restores a saved state;
	// a nested call leaves that to its caller.
	bool const was_zero = ignore_changes == 0;
	{
		CounterGuard icm (ignore_changes);
		set_samplerate_popdown_strings ();
		set_buffersize_popdown_strings ();
		set_nperiods_popdown_strings ();
		manage_control_app_sensitivity ();
	}
	if (was_zero) {
		// The lists are filled by now, so the saved rate, size and periods can be found in them.
		maybe_display_saved_state ();
	}
}

void
EngineControl::match_device_choice (Gtk::ComboBoxText& other, bool chosen_is_input, char const* handler)
{
	std::shared_ptr<AudioBackend> b = backend ();
	// Some backends want the same device in both directions, or none in one of them. With input A
	// and output B, choosing A as input sets the output to A if the output list has it, and to
	// "none" otherwise. A pair where one side is already "none" is left alone.
	if (b && b->match_input_output_devices_or_none ()) {
		string const none = AudioBackend::get_standard_device_name (DeviceNone);
		string const in = get_input_device_name ();
		string const out = get_output_device_name ();
		string const chosen = chosen_is_input ? in : out;
		if (in != none && out != none && in != out) {
			SignalBlocker blocker (*this, handler);
			if (Zedor2ezu::contains_value (other, chosen)) {
				other.set_active_text (chosen);
			} else {
				other.set_active_text (none);
			}
		}
	}
	// Called whether or not the other combo was changed, as the user's own choice has to be
	// handled in either case.
	device_changed ();
}

void
EngineControl::input_device_changed ()
{
	match_device_choice (output_device_combo, true, "input_device_changed");
}

void
EngineControl::output_device_changed ()
{
	match_device_choice (input_device_combo, false, "output_device_changed");
}

vector<float>
EngineControl::get_default_sample_rates ()
{
	return vector<float> { 8000.0f, 16000.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f, 384000.0f };
}

vector<uint32_t>
EngineControl::get_default_buffer_sizes ()
{
	return vector<uint32_t> { 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };
}

vector<float>
EngineControl::get_sample_rates_for_all_devices ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (b->use_separate_input_and_output_devices ()) {
		return b->available_sample_rates2 (get_input_device_name (), get_output_device_name ());
	}
	return b->available_sample_rates (get_device_name ());
}

vector<uint32_t>
EngineControl::get_buffer_sizes_for_all_devices ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (b->use_separate_input_and_output_devices ()) {
		return b->available_buffer_sizes2 (get_input_device_name (), get_output_device_name ());
	}
	return b->available_buffer_sizes (get_device_name ());
}

void
EngineControl::set_samplerate_popdown_strings ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	// For a server outside the program there is no device to ask about, so a fixed list of common
	// rates is offered.
	vector<float> sr = have_control ? get_sample_rates_for_all_devices () : get_default_sample_rates ();
	vector<string> s;
	string desired;
	for (float r : sr) {
		s.push_back (VELMOR_UI_UTILS::rate_as_string (r));
		// desired stays empty when the device does not offer that rate, and the selection below
		// then falls back to the default.
		if (desired_sample_rate && r == (float) desired_sample_rate) {
			desired = s.back ();
		}
	}
	Zedor2ezu::set_popdown_strings (sample_rate_combo, s);

	// The first case that applies decides the selection: the rate of the running engine, the
	// session's nominal rate, the desired rate, the backend's default. If the session's or the
	// default rate is not in the list, the first entry is taken.
	if (!s.empty ()) {
		if (engine_is_running ()) {
			sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (b->sample_rate ()));
		} else if (session ()) {
			string const sess = VELMOR_UI_UTILS::rate_as_string ((float) session ()->nominal_sample_rate ());
			if (std::find (s.begin (), s.end (), sess) != s.end ()) {
				sample_rate_combo.set_active_text (sess);
			} else {
				sample_rate_combo.set_active_text (s.front ());
			}
		} else if (!desired.empty ()) {
			sample_rate_combo.set_active_text (desired);
		} else {
			string const def = VELMOR_UI_UTILS::rate_as_string (b->default_sample_rate ());
			if (std::find (s.begin (), s.end (), def) != s.end ()) {
				sample_rate_combo.set_active_text (def);
			} else {
				sample_rate_combo.set_active_text (s.front ());
			}
		}
	}
	update_sensitivity ();
}

void
EngineControl::set_buffersize_popdown_strings ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	vector<uint32_t> bs;
	if (have_control) {
		bs = get_buffer_sizes_for_all_devices ();
	} else if (b->can_change_buffer_size_when_running ()) {
		bs = get_default_buffer_sizes ();
	}

	// Read before the combo is refilled, because the choice on display is lost with the old
	// entries. It takes precedence over the backend's size, so a chosen size survives a change of
	// device.
	uint32_t previous_size = b->buffer_size ();
	if (!buffer_size_combo.get_active_text ().empty ()) {
		previous_size = get_buffer_size ();
	}

	vector<string> s;
	for (uint32_t n : bs) {
		s.push_back (bufsize_as_string (n));
	}
	Zedor2ezu::set_popdown_strings (buffer_size_combo, s);

	if (!s.empty ()) {
		if (std::find (bs.begin (), bs.end (), previous_size) != bs.end ()) {
			buffer_size_combo.set_active_text (bufsize_as_string (previous_size));
			show_buffer_duration ();
		} else {
			// The first entry makes sure that something is selected, and the better value below
			// replaces it if it is in the list. If 1024 was chosen and the new device offers 64,
			// 128 and 256, the combo shows 64, or 256 if that is the size the backend reports.
			buffer_size_combo.set_active_text (s.front ());
			uint32_t current = b->buffer_size ();
			// A size of 0 means that the backend has none yet, so the device's default is used;
			// with separate devices the input is asked first, then the output.
			if (current == 0) {
				if (b->use_separate_input_and_output_devices ()) {
					current = b->default_buffer_size (get_input_device_name ());
					if (current == 0) {
						current = b->default_buffer_size (get_output_device_name ());
					}
				} else {
					current = b->default_buffer_size (get_device_name ());
				}
			}
			Zedor2ezu::set_active_text_if_present (buffer_size_combo, bufsize_as_string (current));
			show_buffer_duration ();
		}
	}
	update_sensitivity ();
}

void
EngineControl::set_nperiods_popdown_strings ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	vector<string> s;
	if (b->can_set_period_size ()) {
		// Periods belong to one device name; with separate devices the output stands for the pair.
		string const dev = b->use_separate_input_and_output_devices () ? get_output_device_name () : get_device_name ();
		for (uint32_t n : b->available_period_sizes (get_driver (), dev)) {
			s.push_back (ZELT::uint32_to_string (n));
		}
	}
	Zedor2ezu::set_popdown_strings (nperiods_combo, s);
	if (!s.empty ()) {
		Zedor2ezu::set_active_text_if_present (nperiods_combo, ZELT::uint32_to_string (b->period_size ()));
	}
	update_sensitivity ();
}

void
EngineControl::sample_rate_changed ()
{
	show_buffer_duration ();
}

void
EngineControl::nperiods_changed ()
{
	show_buffer_duration ();
}

void
EngineControl::buffer_size_changed ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	// With the engine stopped the new size waits in the combo until the next push. A size of 0,
	// from a combo without a selection, is not passed on.
	if (b && engine_is_running () && b->can_change_buffer_size_when_running ()) {
		uint32_t const n = get_buffer_size ();
		if (n) {
			b->set_buffer_size (n);
		}
	}
	show_buffer_duration ();
}

void
EngineControl::show_buffer_duration ()
{
	// Reads the number at the start of the text, so "1024 samples" gives 1024 and an empty combo
	// 0.
	int const samples = ZELT::atoi (buffer_size_combo.get_active_text ());
	uint32_t const rate = (uint32_t) get_rate ();
	// No rate is selected: the label is emptied, which also avoids a division by 0 below.
	if (rate == 0) {
		buffer_size_duration_label.set_text ("");
		return;
	}
	// The rate times 0.001 is the number of samples in a millisecond: 1024 samples at 48000 Hz are
	// 1024 / 48, shown as 21.3 ms.
	float const ms = samples / (rate * 0.001f);
	char buf[32];
	snprintf (buf, sizeof (buf), _("(%.1f ms)"), ms);
	buffer_size_duration_label.set_text (buf);
}

void
EngineControl::latency_changed ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	// With the engine stopped the values stay in the spin buttons, from where the next push reads
	// them.
	if (!b || !have_control || !engine_is_running ()) {
		return;
	}
	if (b->can_change_systemic_latency_when_running ()) {
		b->set_systemic_input_latency (get_input_latency ());
		b->set_systemic_output_latency (get_output_latency ());
		// Stores the new latencies in the saved state as well, since a live change goes through no
		// push.
		post_push ();
	}
}

void
EngineControl::monitor_model_changed ()
{
	int const v = monitor_row_to_value (monitor_model_combo.get_active_row_number ());
	if (v < 0) {
		return;
	}
	// When config_parameter_changed selects the row, the configuration has this value already. The
	// test keeps it from being written and saved again.
	if (v != monitor_model_to_value (Config->get_monitoring_model ())) {
		Config->set_monitoring_model (value_to_monitor_model (v));
		Config->save_state ();
	}
}

void
EngineControl::set_desired_sample_rate (uint32_t sr)
{
	// Set first, because device_changed fills the rate list and looks for this value in it.
	desired_sample_rate = sr;
	// A running engine at another rate is stopped and not restarted here; the new rate takes
	// effect with the next start.
	if (engine_is_running () && engine ()->sample_rate () != (samplecnt_t) sr) {
		engine ()->stop (false);
	}
	device_changed ();
}

string
EngineControl::bufsize_as_string (uint32_t sz)
{
	// The same text goes into the combo and is used to find an entry again, so both must be made
	// here. The number has to come first in a translation too, because get_buffer_size and
	// show_buffer_duration read it from the start.
	return string_compose (P_("%1 sample", "%1 samples", sz), sz);
}

/* ---------------------------------------------------------------- getters */

string
EngineControl::get_driver () const
{
	// build_full_control_notebook attaches this combo only if the backend has drivers to choose
	// from. A combo without a parent may hold the text of an earlier backend, so it counts as "no
	// driver".
	if (driver_combo.get_parent ()) {
		return driver_combo.get_active_text ();
	}
	return string ();
}

float
EngineControl::get_rate () const
{
	float r = (float) ZELT::atof (sample_rate_combo.get_active_text ());
	// A number below 1000 is taken as kHz: 48 becomes 48000, while 48000 stays as it is. An empty
	// combo gives 0.
	if (r < 1000.0f) {
		r *= 1000.0f;
	}
	return r;
}

uint32_t
EngineControl::get_buffer_size () const
{
	string const txt = buffer_size_combo.get_active_text ();
	uint32_t samples;
	if (sscanf (txt.c_str (), "%u", &samples) != 1) {
		/* no size chosen (an empty list): callers treat 0 as "nothing to apply" */
		return 0;
	}
	return samples;
}

uint32_t
EngineControl::get_nperiods () const
{
	string const txt = nperiods_combo.get_active_text ();
	// An empty combo gives 0 here, the same value a saved state has when it holds no periods.
	return (uint32_t) ::atoi (txt.c_str ());
}

uint32_t
EngineControl::get_input_latency () const
{
	return (uint32_t) const_cast<Gtk::Adjustment&> (input_latency_adjustment).get_value ();
}

uint32_t
EngineControl::get_output_latency () const
{
	return (uint32_t) const_cast<Gtk::Adjustment&> (output_latency_adjustment).get_value ();
}

bool
EngineControl::get_use_buffered_io () const
{
	return use_buffered_io_button.get_active ();
}

/* ----------------------------------------------------------- saved states */

XMLNode&
EngineControl::get_state () const
{
	return states.get_state ();
}

bool
EngineControl::set_state (XMLNode const& root)
{
	// Saved states of backends that this system does not offer are dropped on loading, hence the
	// list of names.
	vector<string> backend_names;
	for (auto const* b : engine ()->available_backends ()) {
		backend_names.push_back (b->name);
	}
	if (!states.set_state (root, backend_names)) {
		return false;
	}
	// The states come with the active one first, then the most recently used. The first that can
	// be made current is pushed without starting the engine, and the result of that push is final:
	// later states are tried only if an earlier one could not be made current.
	for (auto const& s : states.list ()) {
		if (set_current_state (s)) {
			return push_state_to_backend (false) == 0;
		}
	}
	return false;
}

void
EngineControl::set_default_state ()
{
	vector<AudioBackendInfo const*> backends = engine ()->available_backends ();
	if (backends.empty ()) {
		return;
	}
	backend_combo.set_active_text (backends.front ()->name);
	// Called by hand: the constructor uses this function before the combo's signal is connected.
	backend_changed ();
}

bool
EngineControl::set_current_state (State const& state)
{
	// Makes the state's backend current and shows the state's values. False means that the
	// backend, its driver or a device was refused, and the callers then go on to the next state.
	std::shared_ptr<AudioBackend> b = engine ()->set_backend (state->backend, VELMOR_COMMAND_LINE::backend_client_name, "");
	if (!b) {
		return false;
	}
	backend_combo.set_active_text (state->backend);

	// A server that already runs outside the program has settings of its own, so the saved driver,
	// device and values are not applied.
	if (!dialog_controls_backend ()) {
		backend_changed ();
		return true;
	}

	if (!state->driver.empty ()) {
		// A state that names a driver does not fit a backend without a choice of drivers.
		if (!b->requires_driver_selection () || b->set_driver (state->driver)) {
			return false;
		}
	}
	// An empty device marks a state saved with separate input and output devices.
	if (state->device.empty ()) {
		if (b->set_input_device_name (state->input_device) || b->set_output_device_name (state->output_device)) {
			return false;
		}
	} else if (b->set_device_name (state->device)) {
		return false;
	}

	// Runs after the driver and devices have been set, so that the lists are filled for them. The
	// saved values are selected only afterwards, when their entries exist.
	backend_changed ();

	device_combo.set_active_text (state->device);
	input_device_combo.set_active_text (state->input_device);
	output_device_combo.set_active_text (state->output_device);
	// The saved rate gives way to a desired rate, and to a rate that a loaded session has fixed,
	// which shows as an insensitive combo.
	if (desired_sample_rate == 0 && sample_rate_combo.get_sensitive ()) {
		sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (state->sample_rate));
	}
	// A size, period count or MIDI option that the device no longer offers is skipped, and the
	// selection made while the list was filled stays.
	Zedor2ezu::set_active_text_if_present (buffer_size_combo, bufsize_as_string (state->buffer_size));
	Zedor2ezu::set_active_text_if_present (nperiods_combo, ZELT::uint32_to_string (state->n_periods));
	Zedor2ezu::set_active_text_if_present (midi_option_combo, state->midi_option);
	input_latency.set_value (state->input_latency);
	output_latency.set_value (state->output_latency);
	use_buffered_io_button.set_active (state->use_buffered_io);
	return true;
}

bool
EngineControl::set_state_for_backend (string const& backend_name)
{
	// set_current_state runs a chain of handlers, so a copy is walked and the loop does not depend
	// on the list staying as it is.
	StateList copy (states.list ());
	for (auto const& s : copy) {
		if (s->backend != backend_name) {
			continue;
		}
		bool ok;
		{
			CounterGuard icm (ignore_changes);
			ok = set_current_state (s);
		}
		if (ok) {
			return true;
		}
	}
	return false;
}

EngineControl::State
EngineControl::get_saved_state_for_currently_displayed_backend_and_device ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (b) {
		// Without a choice of drivers the key is an empty string, which is also what get_driver
		// gives store_state, so saved states are found again.
		string const driver = b->requires_driver_selection () ? string (driver_combo.get_active_text ()) : string ();
		// The rate on display is part of the key, so a caller that is about to change the combos
		// has to look the state up first, as engine_running_cb does. Without control the last
		// argument makes the backend's name enough.
		if (b->use_separate_input_and_output_devices ()) {
			return states.matching (backend_combo.get_active_text (), driver, input_device_combo.get_active_text (),
			                        output_device_combo.get_active_text (), get_rate (), !have_control);
		}
		return states.matching (backend_combo.get_active_text (), driver, device_combo.get_active_text (), get_rate (), !have_control);
	}
	return states.matching (backend_combo.get_active_text (), string (), device_combo.get_active_text (), get_rate (), !have_control);
}

void
EngineControl::store_state (State state)
{
	// Writes into the shared object, so a state that is in the list changes there too. The active
	// flag, lru and the channels of the last measurement keep their values.
	state->backend = get_backend ();
	state->driver = get_driver ();
	state->device = get_device_name ();
	state->input_device = get_input_device_name ();
	state->output_device = get_output_device_name ();
	state->sample_rate = get_rate ();
	uint32_t const bs = get_buffer_size ();
	// Without a chosen size the state keeps the one it had, which is 1024 in a new state.
	if (bs) {
		state->buffer_size = bs;
	}
	state->n_periods = get_nperiods ();
	state->input_latency = get_input_latency ();
	state->output_latency = get_output_latency ();
	state->midi_option = get_midi_option ();
	// Copies the pointers, not the settings: a later change on the MIDI page shows in this state
	// as well.
	state->midi_devices = _midi_panel.devices ();
	state->use_buffered_io = get_use_buffered_io ();
}

EngineControl::State
EngineControl::save_state ()
{
	State state;
	if (have_control) {
		state.reset (new EngineState);
		store_state (state);
	} else {
		// For a server outside the program one state per backend is enough. An existing one just
		// gets a new time, and a new one holds little more than the backend's name.
		state = states.matching (backend_combo.get_active_text (), string (), string (), 0, !have_control);
		if (state) {
			state->lru = now_seconds ();
			return state;
		}
		state.reset (new EngineState);
		state->backend = backend_combo.get_active_text ();
	}
	// add takes the place of an equivalent state, so saving the same set-up again does not make
	// the list grow.
	states.add (state);
	return state;
}

void
EngineControl::maybe_display_saved_state ()
{
	// A running engine shows the values it runs with, and a server outside the program has its
	// own; saved values would hide either.
	if (!have_control || engine_is_running ()) {
		return;
	}
	State state = get_saved_state_for_currently_displayed_backend_and_device ();
	if (state) {
		CounterGuard icm (ignore_changes);
		if (desired_sample_rate == 0 && sample_rate_combo.get_sensitive ()) {
			sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (state->sample_rate));
		}
		Zedor2ezu::set_active_text_if_present (buffer_size_combo, bufsize_as_string (state->buffer_size));
		Zedor2ezu::set_active_text_if_present (nperiods_combo, ZELT::uint32_to_string (state->n_periods));
		show_buffer_duration ();
		input_latency.set_value (state->input_latency);
		output_latency.set_value (state->output_latency);
		use_buffered_io_button.set_active (state->use_buffered_io);
		// States without a MIDI option leave the MIDI system and its devices as they are.
		if (!state->midi_option.empty ()) {
			midi_option_combo.set_active_text (state->midi_option);
			// Must come before midi_option_changed: update_devices looks up each device by name in
			// these settings and keeps what it finds, so the saved switches and latencies survive.
			_midi_panel.set_devices (state->midi_devices);
			midi_option_changed ();
		}
	} else {
		// Latencies belong to one device and rate. Without a saved state they go back to 0, so
		// that values measured for another choice are not taken over.
		input_latency.set_value (0);
		output_latency.set_value (0);
	}
}

/* ------------------------------------------------------------ MIDI devices */

void
EngineControl::update_midi_options ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	vector<string> opts = b->enumerate_midi_options ();
	// Without control the combo is filled only if there is a single option, so there is nothing to
	// choose.
	if (opts.size () == 1 || have_control) {
		Zedor2ezu::set_popdown_strings (midi_option_combo, opts);
		string cur = b->midi_option ();
		// The backend has no option set yet, so the first one offered is shown.
		if (cur.empty () && !opts.empty ()) {
			cur = opts.front ();
		}
		midi_option_combo.set_active_text (cur);
	}
}

void
EngineControl::midi_option_changed ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	// Set first, because the devices listed next are those of the backend's current MIDI system.
	b->set_midi_option (get_midi_option ());
	_midi_panel.update_devices (*b);
	// With no devices the button that opens the MIDI page is switched off, as the page would be
	// empty.
	midi_devices_button.set_sensitive (!_midi_panel.devices ().empty ());
}

void
EngineControl::show_midi_page ()
{
	_midi_panel.refresh ();
	std::shared_ptr<AudioBackend> b = backend ();
	// A measurement has left the other devices switched off, and this puts each back to its own
	// setting. It has to happen before forget_midi_device, which clears the device tested here.
	if (_latency_panel.measured_midi_device () && b && engine_is_running ()) {
		_midi_panel.apply_enabled (*b);
	}
	_latency_panel.forget_midi_device ();
	_midi_panel.show_all ();
	if (_latency_panel.running ()) {
		_latency_panel.end_detection ();
	}
}

/* ----------------------------------------------------- latency measurement */

void
EngineControl::calibrate_audio_latency ()
{
	_latency_panel.calibrate_audio ();
}

void
EngineControl::calibrate_midi_latency (MidiDeviceSettings s)
{
	_latency_panel.calibrate_midi (s);
}

void
EngineControl::push_state_without_latencies ()
{
	CounterGuard icm (ignore_changes);
	// push_state_to_backend reads the latencies from these spin buttons. They are set to 0 for the
	// push and then get back the values kept here, so the user's figures are not lost.
	double const il = input_latency.get_value ();
	double const ol = output_latency.get_value ();
	input_latency.set_value (0);
	output_latency.set_value (0);
	push_state_to_backend (false);
	input_latency.set_value ((uint32_t) il);
	output_latency.set_value ((uint32_t) ol);
}
