#pragma once

/* The section of the engine dialog's settings page under its two
 * expanders: "Hardware Monitoring" (who handles record monitoring, kept in
 * the configuration at once) and "Advanced Settings" (the MIDI system with
 * its devices button, the hardware latencies in samples with the button that
 * measures them). Its rows are laid into the page's table below the device
 * section's; the expanded section's rows show, a folded one's hide. The
 * dialog reacts to the MIDI system and the latencies (it connects their
 * changed signals and the two buttons). GUI thread only. */

#include <cstdint>
#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>
#include <gtkmm/window.h>

#include "widgets/velmor_button.h"

#include "dialogs/engine/engine_states.h"

namespace VELMOR {
class AudioBackend;
}

// Owned by the engine dialog (a member); its widgets are packed into the
// dialog's table.
class EngineAdvancedPanel
{
public:
	/* `dialog`: shrunk to fit when the advanced settings fold (unless the
	 * configuration lets it be resized) */
	EngineAdvancedPanel (Gtk::Window& dialog);

	// the hardware latencies shown, samples; set_latencies shows others
	uint32_t input_latency () const;
	uint32_t output_latency () const;
	void set_latencies (double input, double output);
	std::string midi_option () const { return midi_option_combo.get_active_text (); }

	/* the backend's MIDI systems with its current one chosen (when it offers
	 * just one, or the dialog controls it) */
	void list_midi_options (VELMOR::AudioBackend&, bool have_control);
	/* the configuration's monitoring model, chosen in the list; the chosen
	 * one into the configuration (saved at once) */
	void show_monitoring_model ();
	void monitor_model_changed ();
	/* the latencies and MIDI system of a saved state; its values into a state */
	void show_latencies_of (EngineState const&);
	void store (EngineState&) const;

	/* layout: the expanders and their rows from `row` on; the rows shown as
	 * the expanders are (on building the page) */
	void attach (Gtk::Table&, int row);
	void show_expanded ();
	/* sensitivity: the latencies unless the running engine keeps them, the
	 * MIDI system unless it runs; the measuring button as the backend can */
	void update_sensitivity (VELMOR::AudioBackend&, bool running);
	void update_calibration (VELMOR::AudioBackend&);

	// The choices, public so that the dialog connects and blocks their signals.
	Gtk::ComboBoxText monitor_model_combo;
	Gtk::Adjustment input_latency_adjustment;
	Gtk::SpinButton input_latency_spin;
	Gtk::Adjustment output_latency_adjustment;
	Gtk::SpinButton output_latency_spin;
	Gtk::ComboBoxText midi_option_combo;
	VelmorWidgets::VelmorButton calibrate_audio_button;
	VelmorWidgets::VelmorButton midi_devices_button;

private:
	Gtk::Window& _dialog;
	Gtk::Expander _monitor_expander;
	Gtk::Expander _latency_expander;
	Gtk::Label _lbl_monitoring, _lbl_midi_system, _lbl_input_latency, _lbl_output_latency;
	Gtk::Label _lbl_in_samples, _lbl_out_samples;

	void on_monitor_expand ();
	void on_latency_expand ();
};
