/*
 * Times the gaps between successive idle callbacks and shows their statistics in a table of
 * labels. on_show resets the figures and connects idle; on_hide and the destructor disconnect it.
 * Each idle call measures from the time stamp of the one before, so reset has to set that stamp
 * before the first call. Times are kept in microseconds and shown in milliseconds.
 */
#include "strips/meters/idleometer.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/table.h>

#include "zelt/pthread_utils.h"

#include "temporal/timecode.h"

#include "text/i18n.h"

IdleOMeter::IdleOMeter ()
	: VelmorDialog (_("Idle O Meter"), false, false)
	, _last_display (0), _start (0), _last (0), _min (0), _max (0), _cnt (0)
	, _total (0), _mean (0), _m2 (0)
{
	get_vbox ()->set_spacing (8);
	Gtk::Label* heading = Gtk::manage (new Gtk::Label);
	heading->set_markup (_("<b>GUI Idle Timing Statistics</b>"));
	heading->set_alignment (0.5, 0.5);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (1, 1, false));
	char const* const captions[] = { _("Current:"), _("Min:"), _("Max:"), _("Mean:"), _("\u03c3:"), _("Elapsed:") };
	for (int i = 0; i < 6; ++i) {
		Gtk::Label* c = Gtk::manage (new Gtk::Label (captions[i]));
		c->set_alignment (1.0, 0.5);
		t->attach (*c, 0, 1, i, i + 1, Gtk::FILL, Gtk::SHRINK);
		_labels[i].set_alignment (i < 5 ? 1.0 : 0.5, 0.5);
		t->attach (_labels[i], 1, 2, i, i + 1, Gtk::FILL, Gtk::SHRINK);
	}
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 0));
	hbox->pack_start (*t, true, false);

	Gtk::Button* b = Gtk::manage (new Gtk::Button (_("Reset")));
	b->signal_clicked ().connect (sigc::mem_fun (*this, &IdleOMeter::reset));

	get_vbox ()->pack_start (*heading, false, false, 0);
	get_vbox ()->pack_start (*hbox, false, false, 0);
	get_vbox ()->pack_start (*b, false, false, 0);
	show_all_children ();
}

IdleOMeter::~IdleOMeter ()
{
	_idle_connection.disconnect ();
}

void
IdleOMeter::reset ()
{
	int64_t const t = ZELT::get_microseconds ();
	_last_display = _start = _last = t;
	// Starts at the largest value so that the first interval, whatever its length, becomes the
	// minimum.
	_min = std::numeric_limits<int64_t>::max ();
	_max = 0;
	_cnt = 0;
	_total = _mean = _m2 = 0;
	for (Gtk::Label& l : _labels) {
		l.set_text ("-");
	}
}

bool
IdleOMeter::idle ()
{
	int64_t const t = ZELT::get_microseconds ();
	int64_t const d = t - _last;
	_max = std::max (_max, d);
	_min = std::min (_min, d);
	_last = t;
	_total += d;
	int64_t const n = ++_cnt;
	if (n == 1) {
		// Seeds the running mean; returning here also keeps n at 2 or more below, where the
		// deviation divides by n - 1.
		_mean = d;
		_m2 = 0;
		return true;
	}
	// Intervals 10 and 20: the mean goes from 10 to 15 and _m2 becomes (20 - 10) * (20 - 15) = 50,
	// so sigma is sqrt (50 / 1), about 7.07. The old mean is needed until _m2 is updated.
	double const m = _mean + (d - _mean) / n;
	_m2 += (d - _mean) * (d - m);
	_mean = m;

	if (t - _last_display >= 100000) {
		_last_display = t;
		char buf[128];
		snprintf (buf, sizeof (buf), "%8.2f ms", d / 1000.0);
		_labels[0].set_text (buf);
		snprintf (buf, sizeof (buf), "%8.2f ms", _min / 1000.0);
		_labels[1].set_text (buf);
		snprintf (buf, sizeof (buf), "%8.2f ms", _max / 1000.0);
		_labels[2].set_text (buf);
		snprintf (buf, sizeof (buf), "%8.3f ms", _total / 1000.0 / n);
		_labels[3].set_text (buf);
		snprintf (buf, sizeof (buf), "%8.3f ms", sqrt (_m2 / (n - 1)) / 1000.0);
		_labels[4].set_text (buf);
		_labels[5].set_text (Timecode::timecode_format_sampletime (t - _start, 1e6, 100, false));
	}
	return true;
}

void
IdleOMeter::on_show ()
{
	VelmorDialog::on_show ();
	reset ();
	// Without this, a second on_show with no on_hide between would leave two idle sources feeding
	// the same figures.
	_idle_connection.disconnect ();
	_idle_connection = Glib::signal_idle ().connect (sigc::mem_fun (*this, &IdleOMeter::idle), Glib::PRIORITY_DEFAULT_IDLE);
}

void
IdleOMeter::on_hide ()
{
	_idle_connection.disconnect ();
	VelmorDialog::on_hide ();
}
