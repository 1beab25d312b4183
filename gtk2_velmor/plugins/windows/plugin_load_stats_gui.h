#pragma once

/* How long one plug-in insert takes per process cycle: minimum, maximum,
 * average and deviation in milliseconds, and the same on a compressed bar
 * on which one engine cycle lies at eight ninths of the width. Polls the
 * engine once a second between start_updating and stop_updating. */

#include <cstdint>
#include <memory>

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "widgets/velmor_button.h"

namespace VELMOR {
class PlugInsertBase;
}

/* The engine gathers the figures on the process thread; the table reads them
 * on the GUI thread once a second while updating and never writes them but
 * through clear_stats (). */
class PluginLoadStatsGui : public Gtk::Table
{
public:
	// Made by plug-in GUIs (their CPU profile expander) and the DSP load window.
	PluginLoadStatsGui (std::shared_ptr<VELMOR::PlugInsertBase>);
	~PluginLoadStatsGui () override;

	void start_updating ();
	// (the shown values count as stale until the next start)
	void stop_updating ();
	bool updating () const { return _poll_connection.connected (); }
	// asks the engine to start the insert's statistics afresh
	void clear_stats ();
	// one poll: the labels in ms, "-" while the engine has no figures yet
	void update_cpu_label ();

	// microseconds per cycle (-1, 0 while stale); for sorting
	double load_average () const { return _stats_valid ? _avg_us : -1.0; }
	uint64_t load_worst () const { return _stats_valid ? (uint64_t) _max_us : 0; }
	bool stats_valid () const { return _stats_valid; }

	Gtk::Label& min_label () { return _min_label; }
	Gtk::Label& max_label () { return _max_label; }
	Gtk::Label& avg_label () { return _avg_label; }
	Gtk::Label& dev_label () { return _dev_label; }
	VelmorWidgets::VelmorButton& reset_button () { return _reset_button; }

	/* the bar's scale: a duration of t ms lies this many pixels right of the bar's start
	 * (w the bar's width, cycle_us the engine's cycle) */
	static double x_of (double t_ms, double w, double cycle_us);
	/* where a scale number tw pixels wide starts for its line at xi: half
	 * its width right of the line, or, where that would run into what
	 * starts at unit_x (the "[ms]", or the number right of it), as far
	 * left as it takes to end a gap before it, never further left than
	 * centred on its line (the last line's, one cycle, may end at its
	 * line); -1 when even so it has no room */
	static int scale_number_x (int xi, int tw, int unit_x, bool last = false);

private:
	bool draw_bar (GdkEventExpose*);

	std::shared_ptr<VELMOR::PlugInsertBase> _plug_insert;
	sigc::connection _poll_connection;
	Gtk::Label _min_label;
	Gtk::Label _max_label;
	Gtk::Label _avg_label;
	Gtk::Label _dev_label;
	VelmorWidgets::VelmorButton _reset_button;
	Gtk::DrawingArea _bar_area;
	// microseconds per cycle as last polled
	int64_t _min_us = 0;
	int64_t _max_us = 0;
	double _avg_us = 0;
	double _dev_us = 0;
	bool _stats_valid = false;
};
