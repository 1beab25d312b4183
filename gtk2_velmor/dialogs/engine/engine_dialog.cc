/*
 * Fills the setup page from the chosen audio backend and pushes the displayed choices back to it
 * when the engine is started. Choices cascade downwards: the backend leads to its drivers or
 * devices, a device to its rates, buffer sizes and periods, and a saved state may then be laid
 * over the result. push_state_to_backend goes the other way, from the widgets to the backend, and
 * post_push then records what was pushed. have_control picks between the full page and the short
 * one for a server that already runs. The counters ignore_changes, ignore_device_changes and
 * block_signals keep the handlers from answering changes the dialog makes itself.
 */
#include <ctime>

#include "zelt/event_loop.h"
#include "zelt/failed_constructor.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"
#include "velmor/util/velmor.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"

#include "program/command_line.h"
#include "program/program.h"
#include "dialogs/engine/engine_dialog.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;

using std::vector;

namespace {

/* Whether the dialog chooses the backend's parameters. The engine says no set-up
 * is needed when it would join a server that already runs outside the program;
 * the dummy backend needs none either, but it runs inside the program and its
 * devices, rate and buffer size are the user's to choose. */
bool
dialog_controls_backend ()
{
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
	// Empty when there is no engine, so callers test the result first. Holding the shared pointer
	// keeps the backend alive for the length of the caller.
	return engine () ? engine ()->current_backend () : std::shared_ptr<AudioBackend> ();
}

bool
EngineControl::engine_is_running ()
{
	return engine () && engine ()->running ();
}

// The order matters: the backend names are listed first, then the pages are built, the engine's
// signals connected and the saved or default state shown. The combos' changed signals are
// connected last, so that showing the first state does not run their handlers; backend_changed is
// called directly instead.
EngineControl::EngineControl ()
	: VelmorDialog (_("Audio/MIDI Setup"), false, false)
	, start_stop_button (_("Stop"))
	, settings_table (4, 4, false)
	, _backend_panel (*this)
	, _advanced_panel (*this)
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
	// Thrown before any of the engine's signals is connected. The destructor does not run for an
	// object whose constructor throws, so nothing may need disconnecting by then.
	if (backend_names.empty ()) {
		VelmorMessageDialog msg (string_compose (_("No audio/MIDI backends detected. %1 cannot run\n\n(This is a build/packaging/system error. It should never happen.)"), PROGRAM_NAME));
		msg.run ();
		throw failed_constructor ();
	}
	Zedor2ezu::set_popdown_strings (_backend_panel.backend_combo, backend_names);

	settings_table.set_row_spacings (6);
	settings_table.set_col_spacings (6);
	settings_table.set_border_width (12);
	settings_hbox.pack_start (settings_table, false, false);
	audio_vbox.pack_start (settings_hbox, false, false);

	notebook.append_page (audio_vbox, _("Audio"));
	notebook.append_page (_latency_panel, _("Latency"));
	notebook.append_page (_midi_panel, _("MIDI"));
	notebook.set_border_width (12);
	// Without tabs the user changes pages through buttons only; the page numbers 0, 1 and 2 follow
	// the order of the append_page calls above and are used as plain numbers in the page handlers.
	notebook.set_show_tabs (false);
	notebook.show_all ();
	notebook.set_name ("SettingsNotebook");
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (notebook, true, true);

	_advanced_panel.calibrate_audio_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::calibrate_audio_latency));
	_advanced_panel.midi_devices_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::configure_midi_devices));
	manage_control_app_sensitivity ();
	start_stop_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::start_stop_button_clicked));
	start_stop_button.set_sensitive (false);
	_backend_panel.update_devices_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::update_devices_button_clicked));
	start_stop_button.set_name ("generic button");
	start_stop_button.set_can_focus (true);
	start_stop_button.set_can_default (true);

	// The callbacks for the configuration and the engine are handed to this thread's event loop,
	// because they touch widgets and the signals may be emitted from another thread.
	if (Config) {
		Config->ParameterChanged.connect (*this, ZELT::invalidator (*this),
		                                  [this] (std::string k) { config_parameter_changed (k); },
		                                  ZELT::EventLoop::get_event_loop_for_thread ());
	}
	XMLNode* audio_setup = Config ? Config->extra_xml ("AudioMIDISetup") : 0;

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	engine ()->Running.connect (running_connection, ZELT::invalidator (*this), [this] (uint32_t) { engine_running_cb (); }, loop);
	engine ()->Stopped.connect (stopped_connection, ZELT::invalidator (*this), [this] () { engine_stopped (); }, loop);
	// Halted shares its connection list with Stopped, so that the destructor drops both with one
	// call. The reason that Halted passes is not used: both end in engine_stopped.
	engine ()->Halted.connect (stopped_connection, ZELT::invalidator (*this), [this] (std::string) { engine_stopped (); }, loop);
	engine ()->DeviceListChanged.connect (devicelist_connection, ZELT::invalidator (*this), [this] () { device_list_changed (); }, loop);

	// ParameterChanged reports later changes only, so the two settings shown here are read once by
	// hand.
	config_parameter_changed ("try-autostart-engine");
	config_parameter_changed ("monitoring-model");

	if (audio_setup) {
		// False means that no saved state was accepted by its backend, or that the accepted one
		// could not be pushed. Either way the first available backend is shown.
		if (!set_state (*audio_setup)) {
			set_default_state ();
		}
	} else {
		set_default_state ();
	}

	update_sensitivity ();
	connect_changed_signals ();

	// Connected only now, so the page selected by build_notebook while the first state was shown
	// did not reach on_switch_page.
	notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &EngineControl::on_switch_page));
	connect_disconnect_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineControl::connect_disconnect_click));

	// These two are shown or hidden one by one according to control and engine state. Without this
	// flag a show_all on a container around them would bring back a hidden button.
	Gtk::Widget* no_show[] = { &connect_disconnect_button, &start_stop_button };
	for (auto* w : no_show) {
		w->set_no_show_all (true);
	}
}

EngineControl::~EngineControl ()
{
	// Taking the notebook apart can switch its pages; with this set, on_switch_page returns before
	// it touches the panels.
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
	// The children are gathered before any is removed, so that the table is not changed while it
	// is walked. The page is laid out afresh each time, because the rows depend on the backend and
	// on have_control.
	std::vector<Gtk::Widget*> children;
	for (auto c : settings_table.get_children ()) {
		children.push_back (c);
	}
	for (auto* c : children) {
		settings_table.remove (*c);
	}

	_backend_panel.attach_backend (settings_table);

	if (have_control) {
		build_full_control_notebook ();
	} else {
		build_no_control_notebook ();
	}

	{
		// Selecting page 0 would otherwise run on_switch_page. The buttons are set by a direct
		// call, which also covers the case that page 0 was shown already and no switch is
		// signalled.
		CounterGuard icm (ignore_changes);
		audio_vbox.show_all ();
		notebook.set_current_page (0);
		populate_action_area (0);
		_advanced_panel.show_expanded ();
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
	_backend_panel.attach_options (settings_table, *b);

	Gtk::Widget* sep = Gtk::manage (new VelmorWidgets::VelmorHSpacer (1.0));
	settings_table.attach (*sep, 0, 4, 1, 2, xopt, Gtk::SHRINK, 4, 12);

	// attach_devices returns the next free row, attach_rates the last row it used. If they return
	// 4 and 6, the control application spans rows 4 to 6, the lower spacer takes row 7 and the
	// advanced section starts at row 8. Mixing up the two meanings would make the rows overlap.
	int const row = _device_panel.attach_devices (settings_table, 2, *b);
	int const last = _device_panel.attach_rates (settings_table, row, *b);
	_backend_panel.attach_control_app (settings_table, row, last);

	sep = Gtk::manage (new VelmorWidgets::VelmorHSpacer (1.0));
	settings_table.attach (*sep, 0, 4, last + 1, last + 2, xopt, Gtk::SHRINK, 4, 12);
	_advanced_panel.attach (settings_table, last + 2);
}

void
EngineControl::build_no_control_notebook ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	_backend_panel.attach_notice (settings_table, *b);
	_device_panel.attach_running (settings_table, *b);
}

void
EngineControl::populate_action_area (int page)
{
	// A widget can have only one parent, so each button is taken out of its old place before the
	// ones for this page are packed. A button that was never packed has no parent, hence the test.
	Gtk::Widget* w[] = { &start_stop_button, &connect_disconnect_button, &_latency_panel.button,
	                     &_latency_panel.use_button, &_latency_panel.back_button, &_midi_panel.back_button };
	for (auto* x : w) {
		if (x->get_parent ()) {
			x->get_parent ()->remove (*x);
		}
	}
	Gtk::ButtonBox* area = get_action_area ();
	switch (page) {
	case 0:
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
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		start_stop_button.set_sensitive (false);
		return;
	}

	bool const running = engine_is_running ();
	// An open session fixes the rate, unless it asks for another rate than the one displayed. With
	// a session and a desired rate of 48000, the list is open while 44100 is shown and closes once
	// 48000 is chosen; with a desired rate of 0 it stays closed.
	bool const rate_choosable = !session_loaded (*this) || (desired_sample_rate != 0 && (float) desired_sample_rate != get_rate ());
	_device_panel.update_sensitivity (*b, running, have_control, rate_choosable);
	_advanced_panel.update_sensitivity (*b, running);

	if (have_control) {
		start_stop_button.set_sensitive (true);
		start_stop_button.show ();
		_backend_panel.update_sensitivity (*b, running);
		start_stop_button.set_text (running ? S_("Engine|Stop") : S_("Engine|Start"));
	} else {
		start_stop_button.set_sensitive (false);
		start_stop_button.hide ();
	}
}

void
EngineControl::manage_control_app_sensitivity ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	_backend_panel.update_control_app (*b);
	_advanced_panel.update_calibration (*b);
}

void
EngineControl::connect_changed_signals ()
{
	// The connections are kept so that they can be blocked while lists are refilled. A new one
	// that must stay silent then also has to be added to changed_signal_connections.
	backend_combo_connection = _backend_panel.backend_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::backend_changed));
	EngineDevicePanel& d = _device_panel;
	EngineAdvancedPanel& a = _advanced_panel;
	driver_combo_connection = d.driver_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::driver_changed));
	sample_rate_combo_connection = d.sample_rate_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::sample_rate_changed));
	buffer_size_combo_connection = d.buffer_size_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::buffer_size_changed));
	nperiods_combo_connection = d.nperiods_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::nperiods_changed));
	device_combo_connection = d.device_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::device_changed));
	midi_option_combo_connection = a.midi_option_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::midi_option_changed));
	input_device_combo_connection = d.input_device_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::input_device_changed));
	output_device_combo_connection = d.output_device_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::output_device_changed));
	input_latency_connection = a.input_latency_spin.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::latency_changed));
	output_latency_connection = a.output_latency_spin.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::latency_changed));
	monitor_model_connection = a.monitor_model_combo.signal_changed ().connect (sigc::mem_fun (a, &EngineAdvancedPanel::monitor_model_changed));
}

std::vector<sigc::connection*>
EngineControl::changed_signal_connections ()
{
	// The monitor model is left out: its handler belongs to the advanced panel and takes no part
	// in the cascade of lists, so it stays live during a refill.
	return { &backend_combo_connection, &driver_combo_connection, &sample_rate_combo_connection,
	         &buffer_size_combo_connection, &nperiods_combo_connection, &device_combo_connection,
	         &input_device_combo_connection, &output_device_combo_connection,
	         &midi_option_combo_connection, &input_latency_connection, &output_latency_connection };
}

void
EngineControl::block_changed_signals ()
{
	// Blocks nest, and only the outermost one touches the connections. With two nested blocks the
	// count goes 0, 1, 2, 1, 0: the signals are blocked on the first step and released on the
	// last. Each call needs exactly one matching unblock, or the handlers stay silent.
	if (block_signals++ == 0) {
		for (sigc::connection* c : changed_signal_connections ()) {
			c->block ();
		}
	}
}

void
EngineControl::unblock_changed_signals ()
{
	if (--block_signals == 0) {
		for (sigc::connection* c : changed_signal_connections ()) {
			c->unblock ();
		}
	}
}

void
EngineControl::configure_midi_devices ()
{
	// The rest happens in on_switch_page, which fills the MIDI page and sets its buttons.
	notebook.set_current_page (2);
}

void
EngineControl::on_switch_page (GtkNotebookPage*, guint page_num)
{
	if (ignore_changes) {
		return;
	}
	// show_midi_page forgets the measured MIDI device and ends a detection itself; on the way back
	// to page 0 this is done below. The latency page does neither, since it is where the
	// measurement runs.
	if (page_num == 2) {
		show_midi_page ();
	} else if (page_num == 1) {
		_latency_panel.prepare ();
	} else {
		if (page_num == 0) {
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
	// With the engine stopped, the backend is chosen again so that the page shows its present
	// state. With a running engine this is skipped, because choosing a backend would rebuild the
	// page and mark it as never started.
	if (!backend () || !engine_is_running ()) {
		backend_changed ();
	}
	device_changed ();
	start_stop_button.grab_focus ();
}

void
EngineControl::on_map ()
{
	/* at start-up it is the only window on screen; later a tool window over the program's */
	if (!session_loaded (*this) && !(GUIShell::editor_exists && GUIShell::editor_exists ())) {
		// The hint has to be set before the base class maps the window, as window managers read it
		// at that moment.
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
	// Returns 0 when all is applied (also when there is no backend), 1 when a setting is refused
	// or the engine cannot be stopped, and -1 when the engine does not start. start_engine picks
	// its message by the sign.
	std::shared_ptr<AudioBackend> b = backend ();
	// Setting devices or restarting the engine can make the backend report a new device list.
	// device_list_changed then does nothing, so the lists read below are not refilled halfway
	// through.
	CounterGuard idc (ignore_device_changes);

	if (!b) {
		return 0;
	}

	bool const was_running = engine_is_running ();

	bool change_driver = false, change_device = false, change_rate = false, change_bufsize = false;
	bool change_nperiods = false, change_latency = false, change_midi = false, change_buffered_io = false;

	/* an empty buffer-size list gives 0: "no size chosen", which never counts as a change */
	uint32_t const bufsize = get_buffer_size ();

	if (have_control) {
		// Once the engine has run with this backend, only settings that differ from the backend's
		// are pushed, which can spare a restart. Before the first start there is nothing reliable
		// to compare with, so each setting that the backend supports is pushed.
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
			// device_changed hands the chosen device to a stopped backend at once, so the names
			// compared above may already be equal. The flag remembers that the device did change
			// since the last push.
			if (queue_device_changed) {
				change_device = true;
			}
			if (get_rate () != b->sample_rate ()) {
				change_rate = true;
			}
			if (bufsize != 0 && bufsize != b->buffer_size ()) {
				change_bufsize = true;
			}
			// With no periods listed there is no choice to read, so the setting is left alone even
			// if the backend supports it.
			if (b->can_set_period_size () && _device_panel.lists_periods () && get_nperiods () != b->period_size ()) {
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
			change_nperiods = b->can_set_period_size () && _device_panel.lists_periods ();
		}
	} else {
		// The driver, devices, MIDI option and latencies belong to the running server; only its
		// rate and buffer size may be changed from here.
		if (get_rate () != b->sample_rate ()) {
			change_rate = true;
		}
		if (bufsize != 0 && bufsize != b->buffer_size ()) {
			change_bufsize = true;
		}
	}

	queue_device_changed = false;

	if (!have_control) {
		// Both are checked before either is set, so that a refusal leaves the server as it was.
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

	// Driver, device, periods, MIDI option and buffered I/O need a stopped engine in any case;
	// latency, rate and buffer size only if the backend cannot change them live. Going from 256 to
	// 512 samples on a backend that can do so leaves the engine running, while the same change
	// together with a new device restarts it.
	bool restart_required = change_driver || change_device || change_nperiods || change_midi || change_buffered_io ||
	                        (change_latency && !b->can_change_systemic_latency_when_running ()) ||
	                        (change_rate && !b->can_change_sample_rate_when_running ()) ||
	                        (change_bufsize && !b->can_change_buffer_size_when_running ());

	if (restart_required && was_running) {
		if (engine ()->stop (false)) {
			return 1;
		}
	}

	// The setters return non-zero on failure. The driver goes first, because the devices on offer
	// depend on it. A refusal returns at once: the settings made so far stay, and an engine
	// stopped above is not started again here.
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

	// While one MIDI device is being measured, it alone is enabled and no MIDI latencies are set.
	// show_midi_page applies the user's own choice of enabled devices again afterwards.
	MidiDeviceSettings const& measure_midi = _latency_panel.measured_midi_device ();
	for (auto const& d : _midi_panel.devices ()) {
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

	// Also starts an engine that was stopped above just to change its settings, even if the caller
	// did not ask for a start.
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
	// A saved state that matches the display is overwritten in place, so that pushing again does
	// not add a duplicate. It is marked active only while the engine runs, and the list is sorted
	// after that mark is set.
	State state = get_saved_state_for_currently_displayed_backend_and_device ();
	if (state) {
		store_state (state);
	} else {
		state = save_state ();
	}
	if (engine_is_running ()) {
		states.set_active (state);
	}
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
	EngineDevicePanel& d = _device_panel;
	// The combos are changed only after the lookup, which goes by the displayed rate. If 44100 was
	// asked for and the server runs at 48000, the state is found under 44100, the combo then shows
	// 48000, and store_state writes 48000 into that same state.
	Zedor2ezu::set_active_text_if_present (d.buffer_size_combo, EngineDevicePanel::bufsize_as_string (b->buffer_size ()));
	d.sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (b->sample_rate ()));
	if (b->can_set_period_size ()) {
		Zedor2ezu::set_active_text_if_present (d.nperiods_combo, ZELT::uint32_to_string (b->period_size ()));
	}
	if (asked && asked->active && (asked->sample_rate != b->sample_rate () || asked->buffer_size != b->buffer_size ())) {
		store_state (asked);
		states.sort ();
	}
	connect_disconnect_button.set_label (string_compose (_("Disconnect from %1"), b->name ()));
	connect_disconnect_button.show ();
	// From here on the backend's values are those of a real run, and push_state_to_backend
	// compares with them instead of pushing everything.
	started_at_least_once = true;
	_backend_panel.show_running (have_control);
	update_sensitivity ();
}

void
EngineControl::engine_stopped ()
{
	// Runs for a stop and a halt alike, and backend_changed calls it to put the labels and buttons
	// of a newly chosen backend into the stopped state.
	std::shared_ptr<AudioBackend> b = backend ();
	if (b) {
		connect_disconnect_button.set_label (string_compose (_("Connect to %1"), b->name ()));
		connect_disconnect_button.show ();
	}
	_backend_panel.show_stopped (have_control);
	update_sensitivity ();
}

void
EngineControl::device_list_changed ()
{
	if (ignore_device_changes) {
		return;
	}
	CounterGuard icm (ignore_changes);
	// The device lists are left alone while the engine runs, since they show what it is using. The
	// MIDI devices are updated in either case, through midi_option_changed.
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
			// OK also closes the splash screen, in on_response. A failed start answers ACCEPT
			// instead, which leaves the splash in place.
			response (Gtk::RESPONSE_OK);
		} else {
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
	// With no session yet the window is taken off the screen before the engine is started, because
	// start_engine runs within this handler.
	if (!session_loaded (*this)) {
		pop_splash ();
		hide ();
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
		// Refreshing the lists can lose the displayed choice, so the saved states of this backend
		// are tried again. They are applied with ignore_changes raised, which keeps the handlers
		// from showing a saved state, so that is done here.
		if (set_state_for_backend (get_backend ())) {
			maybe_display_saved_state ();
		}
	}
}

void
EngineControl::config_parameter_changed (std::string const& p)
{
	if (p == "try-autostart-engine") {
		_backend_panel.show_autostart ();
	} else if (p == "monitoring-model") {
		_advanced_panel.show_monitoring_model ();
	}
}

/* ---------------------------------------------------------------- choices */

void
EngineControl::backend_changed ()
{
	SignalBlocker blocker (*this, "backend_changed");
	string const backend_name = get_backend ();
	// The combo does not hold the current backend, the engine does. If it cannot be set, the page
	// is left as it was.
	std::shared_ptr<AudioBackend> b = engine ()->set_backend (backend_name, VELMOR_COMMAND_LINE::backend_client_name, "");
	if (!b) {
		return;
	}

	// Must come after set_backend, as it asks the engine about its current backend, and before
	// build_notebook, which picks the layout by it.
	have_control = dialog_controls_backend ();

	build_notebook ();
	_midi_panel.clear ();

	// driver_changed sets the driver and then lists its devices, so both ways end in list_devices.
	// With no drivers to offer, no devices are listed.
	if (b->requires_driver_selection ()) {
		if (_device_panel.list_drivers (*b)) {
			driver_changed ();
		}
	} else {
		list_devices ();
	}

	_advanced_panel.list_midi_options (*b, have_control);
	connect_disconnect_button.hide ();
	midi_option_changed ();

	// The engine has not run with this backend yet, so the next push sends every setting the
	// backend supports.
	started_at_least_once = false;
	engine_stopped ();

	// The sizes are otherwise listed only through device_changed, which list_devices skips when
	// the backend reports no devices. They are listed here in any case and the server's own size
	// is selected.
	if (!have_control) {
		_device_panel.list_buffer_sizes (*b, have_control);
		update_sensitivity ();
		Zedor2ezu::set_active_text_if_present (_device_panel.buffer_size_combo, EngineDevicePanel::bufsize_as_string (b->buffer_size ()));
	}
	// Done only for a direct choice. set_state_for_backend comes back into this method through
	// set_current_state, but with ignore_changes raised, and this test is what ends the recursion.
	if (have_control && !ignore_changes) {
		set_state_for_backend (backend_name);
	}
	if (!ignore_changes) {
		maybe_display_saved_state ();
	}
	if (!UIConfiguration::instance ().get_allow_to_resize_init_dialog ()) {
		// Asking for the smallest size makes the window shrink to what its new content needs.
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
	// Set at once rather than at the next push, because the backend lists its devices by driver.
	b->set_driver (_device_panel.driver_combo.get_active_text ());
	list_devices ();
	if (!ignore_changes) {
		maybe_display_saved_state ();
	}
}

void
EngineControl::list_devices ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	// Filling the combos would run the device handlers for each change. They are held off, and
	// device_changed is called once when the lists are complete.
	block_changed_signals ();
	bool const devices_available = _device_panel.list_devices (*b);
	unblock_changed_signals ();

	if (devices_available) {
		device_changed ();
	} else {
		_device_panel.clear_devices ();
	}
	update_sensitivity ();
}

void
EngineControl::list_rates ()
{
	// The backend is not tested here; device_changed has done so before it calls this. The devices
	// must already be set in the backend, since the rates, sizes and periods are those of its
	// chosen devices.
	std::shared_ptr<AudioBackend> b = backend ();
	_device_panel.list_rates (*b, have_control, desired_sample_rate, session ());
	update_sensitivity ();
	_device_panel.list_buffer_sizes (*b, have_control);
	update_sensitivity ();
	_device_panel.list_nperiods (*b);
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

	// This comparison has to come before the names are handed to the backend below. Afterwards
	// they would be equal and the change would be lost for push_state_to_backend.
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

	// A stopped backend takes the device at once, so that it can report the rates and sizes of
	// that device. With a running engine the choice waits for the next push, which restarts it.
	if (!engine_is_running ()) {
		if (separate) {
			b->set_input_device_name (device_name_in);
			b->set_output_device_name (device_name_out);
		} else {
			b->set_device_name (device_name_in);
		}
	}

	// Read before the guard raises the counter. When the call comes from within a larger change,
	// such as set_current_state under its guard, the counter is not zero and the outer caller
	// decides whether a saved state is shown.
	bool const was_zero = ignore_changes == 0;
	{
		CounterGuard icm (ignore_changes);
		list_rates ();
		manage_control_app_sensitivity ();
	}
	if (was_zero) {
		maybe_display_saved_state ();
	}
}

void
EngineControl::match_device_choice (Gtk::ComboBoxText& other, bool chosen_is_input, char const* handler)
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (b && b->match_input_output_devices_or_none ()) {
		// The blocker lasts only for this block: changing the other list does not run its handler,
		// and device_changed then runs once, with both lists settled.
		SignalBlocker blocker (*this, handler);
		_device_panel.match_devices (other, chosen_is_input);
	}
	device_changed ();
}

void
EngineControl::input_device_changed ()
{
	match_device_choice (_device_panel.output_device_combo, true, "input_device_changed");
}

void
EngineControl::output_device_changed ()
{
	match_device_choice (_device_panel.input_device_combo, false, "output_device_changed");
}

void
EngineControl::sample_rate_changed ()
{
	// Only the displayed duration follows at once; the rate itself reaches the backend with the
	// next push.
	_device_panel.show_buffer_duration ();
}

void
EngineControl::nperiods_changed ()
{
	_device_panel.show_buffer_duration ();
}

void
EngineControl::buffer_size_changed ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	// The one choice that is applied live as soon as it is made, if the backend allows it. A size
	// of 0 means an empty list and is not passed on.
	if (b && engine_is_running () && b->can_change_buffer_size_when_running ()) {
		uint32_t const n = get_buffer_size ();
		if (n) {
			b->set_buffer_size (n);
		}
	}
	_device_panel.show_buffer_duration ();
}

void
EngineControl::latency_changed ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b || !have_control || !engine_is_running ()) {
		return;
	}
	// post_push also keeps the new latencies in the saved state, as no push will follow to do so.
	if (b->can_change_systemic_latency_when_running ()) {
		b->set_systemic_input_latency (get_input_latency ());
		b->set_systemic_output_latency (get_output_latency ());
		post_push ();
	}
}

void
EngineControl::set_desired_sample_rate (uint32_t sr)
{
	// Stored before device_changed, which fills the rate list with it and, through
	// update_sensitivity, decides whether the rate can be chosen. An engine running at another
	// rate is stopped first, so that the device can be set again.
	desired_sample_rate = sr;
	if (engine_is_running () && engine ()->sample_rate () != (samplecnt_t) sr) {
		engine ()->stop (false);
	}
	device_changed ();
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
	vector<string> backend_names;
	for (auto const* b : engine ()->available_backends ()) {
		backend_names.push_back (b->name);
	}
	if (!states.set_state (root, backend_names)) {
		return false;
	}
	// The states are tried in list order and the first one its backend accepts is pushed, without
	// starting the engine. The push may add to the list and sort it through post_push, so the loop
	// must be left right after it, as the return does.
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
	_backend_panel.backend_combo.set_active_text (backends.front ()->name);
	// Called directly, because during construction the combo's changed signal is not connected
	// yet.
	backend_changed ();
}

bool
EngineControl::set_current_state (State const& state)
{
	// Gives the state to the backend first and to the widgets afterwards; false as soon as the
	// backend refuses a part of it. By then the backend and its combo may have changed already, so
	// a caller has to try another state or show the default.
	std::shared_ptr<AudioBackend> b = engine ()->set_backend (state->backend, VELMOR_COMMAND_LINE::backend_client_name, "");
	if (!b) {
		return false;
	}
	_backend_panel.backend_combo.set_active_text (state->backend);

	// A running server has its own devices and rate, so nothing of the saved state beyond the
	// backend's name is applied.
	if (!dialog_controls_backend ()) {
		backend_changed ();
		return true;
	}

	if (!state->driver.empty ()) {
		// A state that names a driver does not fit a backend that takes none, and is turned down.
		if (!b->requires_driver_selection () || b->set_driver (state->driver)) {
			return false;
		}
	}
	// An empty device name marks a state saved with separate input and output devices.
	if (state->device.empty ()) {
		if (b->set_input_device_name (state->input_device) || b->set_output_device_name (state->output_device)) {
			return false;
		}
	} else if (b->set_device_name (state->device)) {
		return false;
	}

	// Refills the lists from the backend, which now has the state's driver and devices. It must
	// come before the combos are set below, as the refill would undo those choices.
	backend_changed ();

	EngineDevicePanel& d = _device_panel;
	d.device_combo.set_active_text (state->device);
	d.input_device_combo.set_active_text (state->input_device);
	d.output_device_combo.set_active_text (state->output_device);
	// The saved rate gives way to a desired rate, and is not shown when the rate list is closed by
	// an open session.
	d.show_rates_of (*state, desired_sample_rate == 0 && d.sample_rate_combo.get_sensitive ());
	Zedor2ezu::set_active_text_if_present (_advanced_panel.midi_option_combo, state->midi_option);
	_advanced_panel.show_latencies_of (*state);
	_backend_panel.use_buffered_io_button.set_active (state->use_buffered_io);
	return true;
}

bool
EngineControl::set_state_for_backend (string const& backend_name)
{
	// A copy is walked, so that handlers run by set_current_state cannot upset the loop by
	// changing the list. A state that the backend refuses, perhaps because its device is gone, is
	// skipped and the next one of this backend is tried.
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
	return _device_panel.matching_state (states, get_backend (), backend ().get (), !have_control);
}

void
EngineControl::store_state (State state)
{
	// Writes the whole display into the given state, which may be a new one or one already in the
	// list; it must not be null.
	state->backend = get_backend ();
	_device_panel.store (*state);
	_advanced_panel.store (*state);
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
		// For a server that is merely joined, only the backend's name is kept. A state found for
		// it gets a new time of use and is returned without being added again, so that the list
		// holds no duplicate.
		state = states.matching (get_backend (), string (), string (), 0, !have_control);
		if (state) {
			state->lru = (int64_t) time (NULL);
			return state;
		}
		state.reset (new EngineState);
		state->backend = get_backend ();
	}
	states.add (state);
	return state;
}

void
EngineControl::maybe_display_saved_state ()
{
	// A running engine or server already shows the values it really uses, which a saved state must
	// not cover.
	if (!have_control || engine_is_running ()) {
		return;
	}
	State state = get_saved_state_for_currently_displayed_backend_and_device ();
	if (state) {
		CounterGuard icm (ignore_changes);
		EngineDevicePanel& d = _device_panel;
		d.show_rates_of (*state, desired_sample_rate == 0 && d.sample_rate_combo.get_sensitive ());
		d.show_buffer_duration ();
		_advanced_panel.show_latencies_of (*state);
		_backend_panel.use_buffered_io_button.set_active (state->use_buffered_io);
		// The saved device settings go into the panel before midi_option_changed, which sets the
		// option in the backend and has the panel update its devices. A state without a MIDI
		// option leaves the present choice alone.
		if (!state->midi_option.empty ()) {
			_advanced_panel.midi_option_combo.set_active_text (state->midi_option);
			_midi_panel.set_devices (state->midi_devices);
			midi_option_changed ();
		}
	} else {
		// Latencies hold for a particular device and rate, so those of the previous choice are not
		// carried over.
		_advanced_panel.set_latencies (0, 0);
	}
}

/* ------------------------------------------------------------ MIDI devices */

void
EngineControl::midi_option_changed ()
{
	std::shared_ptr<AudioBackend> b = backend ();
	if (!b) {
		return;
	}
	// The option must be set before the panel updates its devices, since it takes them from the
	// backend.
	b->set_midi_option (get_midi_option ());
	_midi_panel.update_devices (*b);
	_advanced_panel.midi_devices_button.set_sensitive (!_midi_panel.devices ().empty ());
}

void
EngineControl::show_midi_page ()
{
	_midi_panel.refresh ();
	std::shared_ptr<AudioBackend> b = backend ();
	// A measurement leaves only the measured device enabled, so the user's choice is applied
	// again. The test needs the measured device, which is why it is forgotten only afterwards.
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
	// push_state_to_backend reads the latencies from these two fields, so they are set to 0 for
	// the push and then restored. With 64 and 128 entered, a backend under the dialog's control
	// gets 0 and 0, while the page shows 64 and 128 again.
	double const il = _advanced_panel.input_latency_spin.get_value ();
	double const ol = _advanced_panel.output_latency_spin.get_value ();
	_advanced_panel.set_latencies (0, 0);
	push_state_to_backend (false);
	_advanced_panel.set_latencies ((uint32_t) il, (uint32_t) ol);
}
