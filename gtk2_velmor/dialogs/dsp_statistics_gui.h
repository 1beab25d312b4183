#pragma once

/* The performance meters: the buffer size and period of the engine, and the
 * worst case of the backend's idle time, its processing (DSP) time and the
 * engine's and the session's parts of that, as measured since the last reset;
 * the average and standard deviation of each are in its line's tooltip. While
 * updating, the figures are read once a second. */

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "velmor/session/session_handle.h"

// Owned by the performance meters window (which starts and stops it); GUI thread only.
class DspStatisticsGUI : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	enum Row { IdleRow = 0, DspRow, EngineRow, SessionRow, N_Rows };

	DspStatisticsGUI ();
	~DspStatisticsGUI () override;

	// reads now and then once a second; stop ends that
	void start_updating ();
	void stop_updating ();
	// one read of the engine's and session's figures into the lines
	void update ();
	bool updating () const { return _update_connection.connected (); }

	/* what the figure v (microseconds) reads on a line, at a period of
	 * period_us microseconds; unit_divisor is set to what the line's mean and
	 * deviation are divided by (1 for usec, 1000 for msec), unit to its name */
	static std::string format_figure (double v_us, double period_us, double& unit_divisor, std::string& unit);

	Gtk::Label const& buffer_size_label () const { return _buffer_size_label; }
	Gtk::Label const& value_label (Row r) const { return _value_labels[r]; }
	Gtk::Button& reset_button () { return _reset_button; }

protected:
	// keys go to the main window's bindings
	bool on_key_press_event (GdkEventKey*) override;

private:
	Gtk::Table _table;
	// "<n> samples / <t> msecs": the engine's period
	Gtk::Label _buffer_size_label;
	Gtk::Label _value_labels[N_Rows];
	Gtk::Button _reset_button;
	Gtk::Label _info_label;
	sigc::connection _update_connection;

	// the engine's and session's performance meters start afresh
	void reset_button_clicked ();
	// a line's worst case, with its average (also as a share of the period) and
	// deviation in the tooltip; microseconds throughout
	void show_figure (Row, int64_t v_us, double mean_us, double stddev_us, double period_us);
	// a line without figures (a text instead, no tooltip)
	void show_none (Row, std::string const& text);
};
