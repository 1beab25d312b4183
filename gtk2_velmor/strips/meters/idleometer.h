#pragma once

/* A diagnostic dialog measuring how regularly the GUI thread's main loop
 * gets idle: while shown, an idle callback records the intervals between
 * its calls; the dialog shows the current, minimum, maximum and mean
 * interval, their standard deviation and the time since the last reset. */

#include <cstdint>

#include <gtkmm/label.h>

#include "windows/velmor_dialog.h"

/* Made by the window manager's "idle-o-meter" proxy the first time the window
 * is asked for, and kept by it. It runs its idle callback only while shown,
 * so a hidden meter costs nothing. */
class IdleOMeter : public VelmorDialog
{
public:
	IdleOMeter ();
	~IdleOMeter () override;

	// forgets every interval and shows "-" until the next one
	void reset ();
	// the idle callback (connected while shown): records one interval, refreshes
	// the labels at most every 100 ms; always true (stay connected)
	bool idle ();

	/* the value labels: current, min, max, mean, sigma, elapsed */
	Gtk::Label const& value (int i) const { return _labels[i]; }
	// intervals recorded since the last reset
	int64_t count () const { return _cnt; }

protected:
	void on_show () override;
	void on_hide () override;

private:
	Gtk::Label _labels[6];
	// times in microseconds
	int64_t _last_display;
	int64_t _start;
	int64_t _last;
	int64_t _min;
	int64_t _max;
	int64_t _cnt;
	double _total;
	double _mean;
	// sum of squared deviations (running variance, Welford)
	double _m2;
	sigc::connection _idle_connection;
};
