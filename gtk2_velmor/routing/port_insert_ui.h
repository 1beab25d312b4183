#pragma once

/* The panel of an external (hardware) insert: a routing grid for where the
 * send goes and one for where the return comes from, each beside its level
 * meter; a polarity button for the send; and a row that measures the round
 * trip through the outboard gear ("Measure Latency", right click to forget
 * the measurement), shows the latency in effect and overrides it. GUI
 * thread only. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>

#include "zelt/signals.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"

#include "routing/io_selector.h"
#include "strips/meters/gain_meter.h"

namespace VELMOR {
class MTDM;
class PortInsert;
class Session;
}

class TimeCtlGUI;
class VelmorWindow;

// Held by the port insert window and made by "Tracks and Busses" for the
// insert chosen there; the insert belongs to its route.
class PortInsertUI : public Gtk::VBox
{
public:
	// Turns on the insert's metering and follows its latency and its IOs'
	// configuration (GUI thread); `parent` is the window the latency editor is
	// kept above.
	PortInsertUI (Gtk::Window* parent, VELMOR::Session*, std::shared_ptr<VELMOR::PortInsert>);
	// Turns the metering off again and stops a measurement still running.
	~PortInsertUI () override;

	/* the status of a measurement: with a record, what it found; without,
	 * the measurement kept from before */
	void set_measured_status (VELMOR::MTDM*);

	/* what the user works with (tests drive them) */
	Gtk::Notebook& notebook () { return _notebook; }
	VelmorWidgets::StatefulToggleButton& latency_button () { return _latency_button; }
	VelmorWidgets::VelmorButton& invert_button () { return _invert_button; }
	VelmorWidgets::VelmorButton& edit_latency_button () { return _edit_latency_button; }
	Gtk::Label& latency_display () { return _latency_display; }
	IOSelector& input_selector () { return _input_selector; }
	IOSelector& output_selector () { return _output_selector; }
	/* one measurement step (the 250 ms timer's); false when it stops */
	// A result with a small enough error and no inversion becomes the insert's
	// measured latency (dropping a user override) and ends the measurement; a
	// stopped engine ends it too.
	bool check_latency_measurement ();
	// Stops any measurement and sets the measured latency back to none.
	void forget_measured_latency ();

private:
	// A first-button click flips the send's polarity on every channel, as a
	// touch of the polarity control.
	bool invert_press (GdkEventButton*);
	bool invert_release (GdkEventButton*);
	void update_invert_display ();
	// Opens the latency editor (a window kept above, built once and owned here).
	void edit_latency_button_clicked ();
	// Starts a measurement, checked every 250 ms, or stops it.
	void latency_button_toggled ();
	// A context click offers "Forget previous measurement".
	bool measure_latency_press (GdkEventButton*);
	// Shows the latency in effect (0 while the zero-latency switch is on).
	void set_latency_label ();
	// The meters, on the GUI's rapid timer while the panel is mapped.
	void fast_update ();

	std::shared_ptr<VELMOR::PortInsert> _insert;
	VELMOR::Session* _session;
	Gtk::Notebook _notebook;
	VelmorWidgets::StatefulToggleButton _latency_button;
	VelmorWidgets::VelmorButton _invert_button;
	VelmorWidgets::VelmorButton _edit_latency_button;
	IOSelector _input_selector;
	IOSelector _output_selector;
	GainMeter _return_meter;
	GainMeter _send_meter;
	Gtk::HBox _input_hbox;
	Gtk::HBox _output_hbox;
	Gtk::VBox _input_vbox;
	Gtk::VBox _output_vbox;
	Gtk::Label _latency_display;
	Gtk::HBox _latency_hbox;
	Gtk::Window* _parent;
	TimeCtlGUI* _latency_gui;
	VelmorWindow* _latency_dialog;
	sigc::connection _latency_timeout;
	sigc::connection _fast_screen_update_connection;
	ZELT::ScopedConnectionList _connections;
};
