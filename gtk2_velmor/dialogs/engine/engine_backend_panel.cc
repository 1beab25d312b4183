/*
 * Connects three of the option buttons to their handlers, places the section's widgets in a table
 * the caller supplies, and keeps them in step with the backend and the configuration. Each handler
 * first asks the dialog whether its widgets react at present, and only then acts on the backend or
 * the configuration. The layout and update methods are given the backend and the running state as
 * arguments, so neither is remembered here between calls; the handlers look the backend up at the
 * moment of the click.
 */
#include "dialogs/engine/engine_backend_panel.h"

#include "zelt/compose.h"

#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/velmor.h"

#include "text/i18n.h"

#include "program/program.h"
#include "dialogs/engine/engine_dialog.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;

EngineBackendPanel::EngineBackendPanel (EngineControl& dialog)
	: use_buffered_io_button (_("Use Buffered I/O"), VelmorWidgets::VelmorButton::led_default_elements)
	, try_autostart_button (_("Autostart"), VelmorWidgets::VelmorButton::led_default_elements)
	, update_devices_button (_("Refresh Devices"))
	, control_app_button (_("Device Control Panel"))
	, _dialog (dialog)
	, _lbl_audio_system (_("Audio System:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
{
	control_app_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineBackendPanel::control_app_clicked));
	// This and the buffered I/O button stay insensitive until update_sensitivity() has a backend
	// to ask.
	update_devices_button.set_sensitive (false);
	use_buffered_io_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineBackendPanel::use_buffered_io_clicked));
	use_buffered_io_button.set_sensitive (false);
	try_autostart_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineBackendPanel::try_autostart_clicked));
	for (VelmorWidgets::VelmorButton* b : { &control_app_button, &update_devices_button, &use_buffered_io_button, &try_autostart_button }) {
		b->set_name ("generic button");
		b->set_can_focus (true);
	}
	VelmorWidgets::set_tooltip (try_autostart_button,
	                            string_compose (_("Always try these settings when starting %1, if the same device is available"), PROGRAM_NAME));
}

void
EngineBackendPanel::attach_backend (Gtk::Table& table)
{
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	table.attach (_lbl_audio_system, 0, 1, 0, 1, xopt, Gtk::SHRINK);
	table.attach (backend_combo, 1, 2, 0, 1, xopt, Gtk::SHRINK);
	table.attach (engine_status, 2, 3, 0, 1, xopt, Gtk::SHRINK);
	engine_status.show ();
}

void
EngineBackendPanel::attach_options (Gtk::Table& table, AudioBackend& b)
{
	Gtk::AttachOptions both = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	table.attach (try_autostart_button, 3, 4, 0, 1, both, both);
	/* the refresh button keeps to the device rows, below a driver's */
	int row = 1;
	// Column 3 has one slot per table row, so buffered I/O takes row 1 and pushes the refresh
	// button to row 2. With neither buffered I/O nor a driver row, a backend with separate devices
	// gets the refresh button over rows 1 and 2.
	if (b.can_use_buffered_io ()) {
		table.attach (use_buffered_io_button, 3, 4, 1, 2, both, both);
		row = 2;
	} else if (b.requires_driver_selection ()) {
		row = 2;
	}
	if (b.can_request_update_devices ()) {
		int const span = b.use_separate_input_and_output_devices () ? 2 : 1;
		table.attach (update_devices_button, 3, 4, row, row + span, both, both);
	}
}

void
EngineBackendPanel::attach_control_app (Gtk::Table& table, int first, int last)
{
	Gtk::AttachOptions both = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	// `last` is the last row covered, while the table wants the edge after it: rows 3 to 5 are
	// attached as 3, 6.
	table.attach (control_app_button, 3, 4, first, last + 1, both, both);
}

void
EngineBackendPanel::attach_notice (Gtk::Table& table, AudioBackend& b)
{
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	string const txt = string_compose (_("%1 is already running. %2 will connect to it and use the existing settings."), b.name (), PROGRAM_NAME);
	// Escaped after composing, so that a "&" or "<" in the backend's name or in the translation is
	// shown as text and not read as markup.
	_no_control_label.set_markup (string_compose ("<span weight=\"bold\" foreground=\"red\">%1</span>", Zedor2ezu::markup_escape_text (txt)));
	table.attach (_no_control_label, 0, 2, 1, 2, xopt, Gtk::SHRINK);
}

void
EngineBackendPanel::show_running (bool have_control)
{
	engine_status.set_markup (string_compose ("<span foreground=\"green\">%1</span>", have_control ? _("Running") : _("Connected")));
}

void
EngineBackendPanel::show_stopped (bool have_control)
{
	if (have_control) {
		engine_status.set_markup (string_compose ("<span foreground=\"red\">%1</span>", _("Stopped")));
	} else {
		engine_status.set_markup ("");
	}
}

void
EngineBackendPanel::show_autostart ()
{
	try_autostart_button.set_active (Config->get_try_autostart_engine ());
}

void
EngineBackendPanel::update_sensitivity (AudioBackend& b, bool running)
{
	update_devices_button.set_sensitive (!running && b.can_request_update_devices ());
	use_buffered_io_button.set_sensitive (!running && b.can_use_buffered_io ());
}

void
EngineBackendPanel::update_control_app (AudioBackend& b)
{
	// An empty name stands for a backend without a control panel.
	bool const has = !b.control_app_name ().empty ();
	control_app_button.set_sensitive (has);
	if (has) {
		control_app_button.show ();
	} else {
		control_app_button.hide ();
	}
}

void
EngineBackendPanel::use_buffered_io_clicked ()
{
	if (!_dialog.ui_sensitive ()) {
		return;
	}
	// The local shared pointer keeps the backend alive until the handler returns.
	std::shared_ptr<AudioBackend> b = EngineControl::backend ();
	if (!b) {
		return;
	}
	// At this point the button still holds the state from before the click, so the new setting is
	// its opposite; button and backend are both given the same value.
	bool const yn = !use_buffered_io_button.get_active ();
	use_buffered_io_button.set_active (yn);
	b->set_use_buffered_io (yn);
}

void
EngineBackendPanel::try_autostart_clicked ()
{
	if (!_dialog.ui_sensitive ()) {
		return;
	}
	Config->set_try_autostart_engine (!try_autostart_button.get_active ());
	// The button is set from the configuration, not from the click, so it shows what the
	// configuration holds.
	show_autostart ();
}

void
EngineBackendPanel::control_app_clicked ()
{
	if (!_dialog.ui_sensitive ()) {
		return;
	}
	std::shared_ptr<AudioBackend> b = EngineControl::backend ();
	if (b) {
		b->launch_control_app ();
	}
}
