#pragma once

/* The backend section of the engine dialog's settings page: the audio
 * system chosen, the engine's state beside it, and the options of the
 * backend in the page's right-hand column ("Autostart", "Use Buffered I/O",
 * "Refresh Devices", "Device Control Panel"); or, when the dialog only joins
 * a server that runs outside the program, the notice saying so. Its rows are
 * laid into the page's table with the other sections'. The dialog reacts to
 * the backend choice and to "Refresh Devices" (it connects them); the other
 * options act at once. GUI thread only. */

#include <string>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "widgets/velmor_button.h"

namespace VELMOR {
class AudioBackend;
}

class EngineControl;

// Owned by the engine dialog (a member); its widgets are packed into the
// dialog's table.
class EngineBackendPanel
{
public:
	EngineBackendPanel (EngineControl&);

	std::string backend_name () const { return backend_combo.get_active_text (); }
	bool use_buffered_io () const { return use_buffered_io_button.get_active (); }

	/* layout: the backend row; the options above the device rows; the
	 * device control panel's button beside the rows `first` to `last`; the
	 * notice of a dialog that joins a running server */
	void attach_backend (Gtk::Table&);
	void attach_options (Gtk::Table&, VELMOR::AudioBackend&);
	void attach_control_app (Gtk::Table&, int first, int last);
	void attach_notice (Gtk::Table&, VELMOR::AudioBackend&);

	/* the engine's state: running (or connected, when the dialog only joins
	 * the server), stopped (nothing shown when it only joins) */
	void show_running (bool have_control);
	void show_stopped (bool have_control);
	/* the configuration's autostart setting */
	void show_autostart ();
	/* sensitivity of the options while the engine runs or not; the device
	 * control panel's button, shown when the backend has one */
	void update_sensitivity (VELMOR::AudioBackend&, bool running);
	void update_control_app (VELMOR::AudioBackend&);

	// The choices, public so that the dialog connects their signals.
	Gtk::ComboBoxText backend_combo;
	Gtk::Label engine_status;
	VelmorWidgets::VelmorButton use_buffered_io_button;
	VelmorWidgets::VelmorButton try_autostart_button;
	VelmorWidgets::VelmorButton update_devices_button;
	VelmorWidgets::VelmorButton control_app_button;

private:
	EngineControl& _dialog;
	Gtk::Label _lbl_audio_system;
	Gtk::Label _no_control_label;

	void use_buffered_io_clicked ();
	void try_autostart_clicked ();
	void control_app_clicked ();
};
