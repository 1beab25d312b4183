#pragma once

/* The device section of the engine dialog's settings page: the driver, the
 * device (or the input and the output device), the sample rate, the buffer
 * size with its duration and the periods, with the lists the backend offers
 * for them and what is shown when the dialog only joins a running server.
 * Its rows are laid into the page's table, so that their labels and choices
 * line up with the rest of the page. The dialog reacts to the choices (it
 * connects their changed signals); the section fills and reads them. GUI
 * thread only. */

#include <cstdint>
#include <string>
#include <vector>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "dialogs/engine/engine_states.h"

namespace VELMOR {
class AudioBackend;
class Session;
}

// Owned by the engine dialog (a member); its widgets are packed into the
// dialog's table.
class EngineDevicePanel
{
public:
	EngineDevicePanel ();

	/* "<n> sample(s)", as the buffer sizes are listed */
	static std::string bufsize_as_string (uint32_t);
	/* what is offered when the backend's server sets them */
	static std::vector<float> get_default_sample_rates ();
	static std::vector<uint32_t> get_default_buffer_sizes ();
	/* `current` when listed, else the standard default device, else the
	 * first that is not the "None" device, else the first */
	static std::string get_default_device (std::string const& current, std::vector<std::string> const& devices);

	/* the displayed choice; the driver only while its row is shown, 0 for a
	 * buffer size when none is listed ("nothing to apply") */
	std::string driver () const;
	std::string device_name () const { return device_combo.get_active_text (); }
	std::string input_device_name () const { return input_device_combo.get_active_text (); }
	std::string output_device_name () const { return output_device_combo.get_active_text (); }
	// Hz; the buffer size in samples
	float rate () const;
	uint32_t buffer_size () const;
	uint32_t nperiods () const;

	/* lists: the backend's drivers with its current one chosen (false when
	 * it has none); its devices with the current or default one chosen
	 * (false when it has none, the lists then emptied); the rates, buffer
	 * sizes and periods of the chosen devices, or the defaults when the
	 * dialog does not control the backend */
	bool list_drivers (VELMOR::AudioBackend&);
	bool list_devices (VELMOR::AudioBackend&);
	void clear_devices ();
	void list_rates (VELMOR::AudioBackend&, bool have_control, uint32_t desired_rate, VELMOR::Session*);
	void list_buffer_sizes (VELMOR::AudioBackend&, bool have_control);
	void list_nperiods (VELMOR::AudioBackend&);
	/* "(<t> ms)" of the buffer at the rate */
	void show_buffer_duration ();

	/* the rate, buffer size and periods of a saved state (the rate only
	 * while `rate_too`); the displayed choice into a state */
	void show_rates_of (EngineState const&, bool rate_too);
	void store (EngineState&) const;

	/* layout, from `row` on: the driver and device rows (the row after them
	 * is returned); the rate, buffer and periods rows (the last row used is
	 * returned); the rows a dialog that joins a running server shows */
	int attach_devices (Gtk::Table&, int row, VELMOR::AudioBackend&);
	int attach_rates (Gtk::Table&, int row, VELMOR::AudioBackend&);
	void attach_running (Gtk::Table&, VELMOR::AudioBackend&);

	/* the devices listed (input and output counted together); whether periods are */
	int device_count (VELMOR::AudioBackend&) const;
	bool lists_periods () const;
	/* a backend that pairs its input and output devices: the other list
	 * (`other`) follows the device just chosen, or falls to "None" when it
	 * lacks it, unless either is "None" or both are the same already */
	void match_devices (Gtk::ComboBoxText& other, bool chosen_is_input);
	/* the saved state of the backend for the displayed driver, devices and
	 * rate (the first of the backend with `any_device`) */
	EngineStates::State matching_state (EngineStates const&, std::string const& backend, VELMOR::AudioBackend*,
	                                    bool any_device) const;
	/* sensitivity: the buffer sizes, the rates (when `rate_choosable`), the
	 * periods; the devices and the driver unless the dialog runs the engine */
	void update_sensitivity (VELMOR::AudioBackend&, bool running, bool have_control, bool rate_choosable);

	// The choices, public so that the dialog connects and blocks their signals.
	Gtk::ComboBoxText driver_combo;
	Gtk::ComboBoxText device_combo;
	Gtk::ComboBoxText input_device_combo;
	Gtk::ComboBoxText output_device_combo;
	Gtk::ComboBoxText sample_rate_combo;
	Gtk::ComboBoxText buffer_size_combo;
	Gtk::ComboBoxText nperiods_combo;
	Gtk::Label buffer_size_duration_label;

private:
	Gtk::Label _lbl_driver, _lbl_device, _lbl_input_device, _lbl_output_device;
	Gtk::Label _lbl_sample_rate, _lbl_buffer_size, _lbl_periods;
};
