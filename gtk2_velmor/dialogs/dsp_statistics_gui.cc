/*
 * Shows worst-case timings from the shared DspStatistics as text lines, with averages in their
 * tooltips. update reads the engine's period and takes a snapshot of each statistic; show_figure
 * then writes a line, using format_figure to choose the unit, and show_none writes a line that has
 * no figures. A timer calls update once a second between start_updating and stop_updating. Whether
 * a session is set decides which statistic feeds the engine line.
 */
#include "dialogs/dsp_statistics_gui.h"

#include <cstdio>

#include <gtkmm/alignment.h>
#include <gtkmm/frame.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dsp_statistics.h"
#include "velmor/util/velmor.h"

#include "widgets/misc_widgets.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "utils/utils.h"

using namespace VELMOR;

DspStatisticsGUI::DspStatisticsGUI ()
	: _table (1, 1)
	, _reset_button (_("Reset"))
{
	set_border_width (12);
	set_spacing (6);

	_info_label.set_markup (_("The measurements shown below are <b>worst case</b>.\n\n"
	                          "This is more important in determining system load\n"
	                          "than an average. To see average values, mouse-over\n"
	                          "any line:"));
	Gtk::Alignment* align = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 1.0, 1.0));
	align->set_padding (6, 6, 6, 6);
	align->add (_info_label);
	Gtk::Frame* frame = Gtk::manage (new Gtk::Frame);
	frame->set_shadow_type (Gtk::SHADOW_IN);
	frame->add (*align);
	pack_start (*frame, false, false);

	/* the widest figure a line may show, so that the column keeps its width */
	char buf[64];
	snprintf (buf, sizeof (buf), "%7.2f msec %6.2f%%", 10000.0, 100.0);
	int w, h;
	for (Gtk::Label& l : _value_labels) {
		l.set_alignment (1.0, 0.5);
		Glib::RefPtr<Pango::Layout> layout = l.create_pango_layout (buf);
		layout->get_pixel_size (w, h);
		// The height of -1 leaves the label its natural height; only the width is fixed.
		l.set_size_request (w, -1);
	}
	_buffer_size_label.set_alignment (1.0, 0.5);

	auto cell = [this] (Gtk::Widget& wd, int col, int row) {
		_table.attach (wd, col, col + 1, row, row + 1, Gtk::FILL, Gtk::SHRINK, 2, 0);
	};
	auto caption = [&cell] (char const* text, int col, int row) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_alignment (1.0, 0.5);
		cell (*l, col, row);
	};
	caption (_("Buffer size: "), 0, 0);
	cell (_buffer_size_label, 2, 0);
	caption (_("Idle: "), 0, 1);
	cell (_value_labels[IdleRow], 2, 1);
	caption (_("DSP: "), 0, 2);
	cell (_value_labels[DspRow], 2, 2);
	// The corner glyph moves the Engine caption, and Session below it, one column in, as parts of
	// the DSP line. The figures all stay in column 2.
	caption ("\u2514", 0, 3);
	caption (_("Engine: "), 1, 3);
	cell (_value_labels[EngineRow], 2, 3);
	caption ("\u2514", 0, 4);
	caption (_("Session: "), 1, 4);
	cell (_value_labels[SessionRow], 2, 4);
	pack_start (_table, true, true, 20);

	Gtk::HBox* row = Gtk::manage (new Gtk::HBox);
	row->pack_start (_reset_button, true, true);
	pack_start (*row, false, false);
	_reset_button.signal_clicked ().connect (sigc::mem_fun (*this, &DspStatisticsGUI::reset_button_clicked));

	show_all ();
}

DspStatisticsGUI::~DspStatisticsGUI ()
{
	_update_connection.disconnect ();
}

void
DspStatisticsGUI::start_updating ()
{
	update ();
	// A second start without a stop replaces the timer instead of adding another.
	_update_connection.disconnect ();
	_update_connection = Timers::second_connect (sigc::mem_fun (*this, &DspStatisticsGUI::update));
}

void
DspStatisticsGUI::stop_updating ()
{
	_update_connection.disconnect ();
}

void
DspStatisticsGUI::reset_button_clicked ()
{
	reset_performance_meters (_session);
	// Shows the result of the reset at once, without waiting for the next timer call.
	update ();
}

bool
DspStatisticsGUI::on_key_press_event (GdkEventKey* ev)
{
	Gtk::Window* w = GUIShell::main_window ? GUIShell::main_window () : nullptr;
	return VELMOR_UI_UTILS::relay_key_press (ev, w);
}

std::string
DspStatisticsGUI::format_figure (double v, double period_us, double& divisor, std::string& unit)
{
	char buf[64];
	// Exactly 1000 still reads as usec. At a period of 5000, a v of 500 gives "500 usec 10.00%",
	// while 2500 gives 2.50 msec and 50.00%. A period of 0 gives a share of 0 instead of a
	// division by zero.
	if (v <= 1000) {
		divisor = 1;
		unit = _("usec");
		snprintf (buf, sizeof (buf), "%lld %s %5.2f%%", (long long) v, unit.c_str (), period_us > 0 ? v * 100.0 / period_us : 0.0);
	} else {
		divisor = 1000;
		unit = _("msec");
		snprintf (buf, sizeof (buf), "%7.2f %s %5.2f%%", v / 1000.0, unit.c_str (), period_us > 0 ? (v / 1000.0) * 100.0 / (period_us / 1000.0) : 0.0);
	}
	return buf;
}

void
DspStatisticsGUI::show_figure (Row r, int64_t v, double mean, double dev, double period_us)
{
	double divisor;
	std::string unit;
	_value_labels[r].set_text (format_figure ((double) v, period_us, divisor, unit));
	char buf[128];
	// The divisor was chosen from the worst case, so the tooltip has the same unit as the line.
	// With a worst case of 2500, a mean of 800 and a period of 5000, the line reads 2.50 msec and
	// the tooltip 0.80 msec and 16.00%.
	const double m = mean / divisor;
	const double share = period_us > 0 ? mean * 100.0 / period_us : 0.0;
	snprintf (buf, sizeof (buf), "%s: %7.2f %s %5.2f%% (%s. %5.2f)", _("average"), m, unit.c_str (), share, _("std dev"), dev / divisor);
	VelmorWidgets::set_tooltip (_value_labels[r], buf);
}

void
DspStatisticsGUI::show_none (Row r, std::string const& text)
{
	_value_labels[r].set_text (text);
	VelmorWidgets::set_tooltip (_value_labels[r], "");
}

void
DspStatisticsGUI::update ()
{
	AudioEngine* e = AudioEngine::instance ();
	const double n = e ? (double) e->samples_per_cycle () : 0;
	const double rate = e ? (double) e->sample_rate () : 0;
	// 1024 samples at 48000 Hz make 21.33 ms, or about 21333 usec. With no engine or a rate of 0
	// both periods are 0, and the shares below come out as 0.
	const double period_ms = rate > 0 ? n * 1000.0 / rate : 0;
	const double period_us = rate > 0 ? n * 1000000.0 / rate : 0;

	char buf[64];
	snprintf (buf, sizeof (buf), _("%d samples / %5.2f msecs"), (int) n, period_ms);
	_buffer_size_label.set_text (buf);

	DspStatistics& stats = DspStatistics::instance ();

	const TimingStatistic::Snapshot idle = stats.get (DspStatistics::BackendIdle);
	if (idle.n < 2) {
		show_none (IdleRow, "--");
	} else {
		// For idle time the worst case is the minimum: the less time left over, the higher the
		// load. The other lines use the maximum.
		show_figure (IdleRow, idle.min, idle.mean (), idle.stddev (), period_us);
	}

	const TimingStatistic::Snapshot dsp = stats.get (DspStatistics::BackendDSP);
	if (dsp.n < 2) {
		show_none (DspRow, "--");
	} else {
		show_figure (DspRow, dsp.max, dsp.mean (), dsp.stddev (), period_us);
	}

	/* a statistic with fewer than two measurements counts as nothing */
	auto figures = [] (TimingStatistic::Snapshot const& s, int64_t& mx, double& mean, double& dev) {
		// Unlike the idle and DSP lines, which turn to "--", the engine and session lines then
		// read 0 usec.
		if (s.n < 2) {
			mx = 0;
			mean = dev = 0;
		} else {
			mx = s.max;
			mean = s.mean ();
			dev = s.stddev ();
		}
	};

	int64_t mx;
	double mean, dev;
	if (!_session) {
		// With no session to set apart, the engine line takes the whole Engine statistic; with one
		// it takes EngineOwn, further down.
		figures (stats.get (DspStatistics::Engine), mx, mean, dev);
		show_figure (EngineRow, mx, mean, dev, period_us);
		show_none (SessionRow, _("No session loaded"));
		return;
	}

	figures (stats.get (DspStatistics::Session), mx, mean, dev);
	show_figure (SessionRow, mx, mean, dev, period_us);

	/* the engine's own part of the cycles that ran the session, measured cycle
	 * by cycle: its worst case, mean and spread are those of that part itself */
	figures (stats.get (DspStatistics::EngineOwn), mx, mean, dev);
	show_figure (EngineRow, mx, mean, dev, period_us);
}
