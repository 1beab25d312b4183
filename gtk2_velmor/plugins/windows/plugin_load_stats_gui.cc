/*
 * Shows what one plug-in insert costs per engine cycle, as four figures and as a bar with a
 * logarithmic scale. A poll reads the insert's figures into the object in microseconds, rewrites
 * the labels and queues a redraw; the expose handler paints from those copies and asks the engine
 * just for the cycle length. Polls come once from start_updating and then from a one-second timer,
 * so start and stop belong in pairs. A flag set by each poll and cleared by stop_updating tells
 * the getters and the bar whether the copies count.
 */
#include "plugins/windows/plugin_load_stats_gui.h"

#include <cmath>

#include <gtkmm/separator.h>

#include "zelt/compose.h"

#include "velmor/backend/audioengine.h"
#include "velmor/plugins/plug_insert_base.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "event_loop/timers.h"

using namespace VELMOR;

namespace {

std::string
ms_text (double v)
{
	return ZELT::string_compose (_("%1 [ms]"), v);
}

// Zero stands for no engine; draw_bar then leaves out the scale lines and does not divide by the
// cycle.
double
cycle_usecs ()
{
	AudioEngine* e = AudioEngine::instance ();
	return e ? e->usecs_per_cycle () : 0.0;
}

} // namespace

// The logarithm gives short times more room. For a 10000 us cycle, c is 10 ms and b is 5, so in a
// bar 360 wide 2 ms lies at 320 * ln 2 / ln 6, about 124, and 10 ms at 320. Cycles under 2000 us
// keep b at 1. cycle_us must be above zero, as it ends up in a divisor.
double
PluginLoadStatsGui::x_of (double t_ms, double w, double cycle_us)
{
	double const c = cycle_us * 0.001;
	double const b = std::max (1.0, cycle_us * 0.0005);
	double const L = log1p (b);
	return w * 8.0 * log1p (b * t_ms / c) / (9.0 * L);
}

// With xi 100 and tw 20 the preferred start is 110. It is kept for unit_x 140, as its end at 130
// is not past 136. For unit_x 125 the number moves to 101. For unit_x 110 it would start at 86,
// left of the limit of 90, so the answer is -1, or 86 for the last line, whose limit is 80.
int
PluginLoadStatsGui::scale_number_x (int xi, int tw, int unit_x, bool last)
{
	int const gap = 4;
	int const x = xi + tw / 2;
	if (x + tw <= unit_x - gap) {
		return x;
	}
	int const left = unit_x - gap - tw;
	/* the last line's (one cycle) may end at its line, before the unit */
	return left >= (last ? xi - tw : xi - tw / 2) ? left : -1;
}

PluginLoadStatsGui::PluginLoadStatsGui (std::shared_ptr<PlugInsertBase> insert)
	: Gtk::Table (1, 1, false)
	, _plug_insert (insert)
	, _reset_button (_("Reset"), VelmorWidgets::VelmorButton::default_elements, false)
{
	for (Gtk::Label* l : { &_min_label, &_max_label, &_avg_label, &_dev_label }) {
		l->set_alignment (1.0, 0.5);
	}
	_reset_button.set_name ("generic button");
	_reset_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginLoadStatsGui::clear_stats));
	_bar_area.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginLoadStatsGui::draw_bar));
	_bar_area.set_size_request (360, 32);
	// Reserves room for a value with three decimals, so that ordinary changes in the figures do
	// not move the bar.
	_dev_label.set_width_chars (ms_text (99.123).size ());

	// Marked for translation here and translated in the loop; the order must match that of the
	// value labels below.
	char const* names[] = { N_("Minimum"), N_("Maximum"), N_("Average"), N_("Std.Dev") };
	Gtk::Label* values[] = { &_min_label, &_max_label, &_avg_label, &_dev_label };
	for (int i = 0; i < 4; ++i) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_(names[i])));
		l->set_alignment (1.0, 0.5);
		attach (*l, 0, 1, i, i + 1, Gtk::FILL, Gtk::SHRINK, 2, 0);
		attach (*values[i], 1, 2, i, i + 1, Gtk::FILL, Gtk::SHRINK, 2, 0);
	}
	attach (*Gtk::manage (new Gtk::VSeparator), 2, 3, 0, 4, Gtk::FILL, Gtk::FILL, 4, 0);
	attach (_bar_area, 3, 4, 0, 4, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 4);
	attach (_reset_button, 4, 5, 2, 4, Gtk::FILL, Gtk::SHRINK, 0, 0);
}

PluginLoadStatsGui::~PluginLoadStatsGui ()
{
	_poll_connection.disconnect ();
}

void
PluginLoadStatsGui::start_updating ()
{
	// The first poll is made at once, or the labels would stay empty or stale until the timer
	// first fires.
	update_cpu_label ();
	_poll_connection = Timers::second_connect (sigc::mem_fun (*this, &PluginLoadStatsGui::update_cpu_label));
}

void
PluginLoadStatsGui::stop_updating ()
{
	// The labels keep their last text; the cleared flag makes the next expose paint the bar
	// without figures.
	_stats_valid = false;
	_poll_connection.disconnect ();
}

void
PluginLoadStatsGui::clear_stats ()
{
	_plug_insert->clear_stats ();
}

void
PluginLoadStatsGui::update_cpu_label ()
{
	if (_plug_insert->get_stats (_min_us, _max_us, _avg_us, _dev_us)) {
		_stats_valid = true;
		// Minimum and maximum are shown to hundredths of a millisecond (1234 us gives 1.23),
		// average and deviation to thousandths (1234.6 us gives 1.235).
		_min_label.set_text (ms_text (rint (_min_us * 0.1) * 0.01));
		_max_label.set_text (ms_text (rint (_max_us * 0.1) * 0.01));
		_avg_label.set_text (ms_text (rint (_avg_us) * 0.001));
		_dev_label.set_text (ms_text (rint (_dev_us) * 0.001));
	} else {
		_stats_valid = false;
		for (Gtk::Label* l : { &_min_label, &_max_label, &_avg_label, &_dev_label }) {
			l->set_text ("-");
		}
	}
	_bar_area.queue_draw ();
}

bool
PluginLoadStatsGui::draw_bar (GdkEventExpose* ev)
{
	Gtk::Allocation const a = _bar_area.get_allocation ();
	int const W = a.get_width ();
	int const H = a.get_height ();
	cairo_t* cr = gdk_cairo_create (_bar_area.get_window ()->gobj ());
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cairo_clip (cr);
	Gdk::Color const bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
	cairo_set_source_rgb (cr, bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cairo_rectangle (cr, 0, 0, W, H);
	cairo_fill (cr);

	// For a height of 32, B is 5, y0 is 5, y1 is 16 and the bar is 11 high, which leaves room
	// above for the average's marker and below for the numbers.
	int const B = (H / 7) | 1;
	int const y0 = B;
	int const y1 = (H - 3 * B) & ~1;
	int const h = y1 - y0;
	int const x0 = 2;
	int const w = W - 4;
	double const cycle = cycle_usecs ();
	bool const valid = _stats_valid && cycle > 0;
	double const c = cycle * 0.001;
	double const b = std::max (1.0, cycle * 0.0005);
	double const L = log1p (b);
	auto X = [&] (double t) { return cycle > 0 ? x_of (t, w, cycle) : 0.0; };

	cairo_save (cr);
	Zedor2ezu::rounded_rectangle (cr, x0, y0, w, h, 7);
	cairo_set_source_rgba (cr, 0, 0, 0, 1);
	cairo_set_line_width (cr, 1);
	cairo_stroke_preserve (cr);
	if (valid) {
		// Green up to two thirds, yellow around five sixths, red from eight ninths on, about where
		// one full cycle lies. The caller must destroy the pattern; the cairo context holds its
		// own reference.
		auto gradient = [&] (double alpha) {
			cairo_pattern_t* g = cairo_pattern_create_linear (2, 0, W - 4, 0);
			cairo_pattern_add_color_stop_rgba (g, 0, 0, 1, 0, alpha);
			cairo_pattern_add_color_stop_rgba (g, 2. / 3, 0, 1, 0, alpha);
			cairo_pattern_add_color_stop_rgba (g, 13. / 18, .8, .8, 0, alpha);
			cairo_pattern_add_color_stop_rgba (g, 5. / 6, .8, .8, 0, alpha);
			cairo_pattern_add_color_stop_rgba (g, 8. / 9, 1, 0, 0, alpha);
			return g;
		};
		// The whole bar gets a faint gradient first; its path then becomes the clip, so the
		// stronger piece from minimum to maximum stays inside the rounded corners.
		cairo_pattern_t* g = gradient (0.2);
		cairo_set_source (cr, g);
		cairo_fill_preserve (cr);
		cairo_pattern_destroy (g);
		cairo_clip (cr);
		double const xmin = X (_min_us * 0.001), xmax = X (_max_us * 0.001);
		Zedor2ezu::rounded_rectangle (cr, x0 + xmin, y0, xmax - xmin, h, 7);
		g = gradient (0.8);
		cairo_set_source (cr, g);
		cairo_fill (cr);
		cairo_pattern_destroy (g);
	} else {
		cairo_set_source_rgba (cr, .4, .3, .1, .5);
		cairo_fill (cr);
	}
	cairo_restore (cr);
	cairo_set_line_width (cr, 1);

	Glib::RefPtr<Pango::Layout> layout = create_pango_layout ("");
	Gdk::Color const fg = get_style ()->get_fg (Gtk::STATE_NORMAL);
	/* the unit ends at the right edge; the numbers keep clear of it */
	layout->set_text (_("[ms]"));
	int unit_w, unit_h;
	layout->get_pixel_size (unit_w, unit_h);
	int const unit_x = W - 3 - unit_w;
	if (cycle > 0) {
		int lines[9];
		for (int i = 1; i <= 8; ++i) {
			lines[i] = (int) (i * w / 9.0) + 2;
			cairo_set_source_rgba (cr, 1, 1, 1, 1);
			cairo_move_to (cr, lines[i] + .5, y0);
			cairo_line_to (cr, lines[i] + .5, y1);
			cairo_stroke (cr);
		}
		/* from the right: the last line's number (one cycle) first, each
		 * one before the number right of it; one with no room is left out */
		int next_x = unit_x;
		cairo_set_source_rgb (cr, fg.get_red_p (), fg.get_green_p (), fg.get_blue_p ());
		for (int i = 8; i >= 1; --i) {
			double const d = c * (exp (L * i / 8.0) - 1.0) / b;
			double const shown = d > 10 ? rint (d * 10) / 10 : rint (d * 100) / 100;
			layout->set_text (ZELT::string_compose ("%1", shown));
			int tw, th;
			layout->get_pixel_size (tw, th);
			int const x = scale_number_x (lines[i], tw, next_x, i == 8);
			if (x < 0) {
				continue;
			}
			cairo_move_to (cr, x, y1 + 1);
			pango_cairo_show_layout (cr, layout->gobj ());
			// Moves only when a number was drawn, so a skipped one takes no room from those
			// further left.
			next_x = x;
		}
	}
	cairo_set_source_rgb (cr, fg.get_red_p (), fg.get_green_p (), fg.get_blue_p ());
	layout->set_text ("0");
	cairo_move_to (cr, 3, y1 + 1);
	pango_cairo_show_layout (cr, layout->gobj ());
	layout->set_text (_("[ms]"));
	cairo_move_to (cr, unit_x, y1 + 1);
	pango_cairo_show_layout (cr, layout->gobj ());

	if (valid) {
		double const avg = _avg_us * 0.001, dev = _dev_us * 0.001;
		double const xa = std::round (X (avg));
		cairo_move_to (cr, xa + 2.5, y0 - 1);
		cairo_line_to (cr, xa - 2.5, y0 - 6);
		cairo_line_to (cr, xa + 7.5, y0 - 6);
		cairo_close_path (cr);
		cairo_fill (cr);
		cairo_save (cr);
		Zedor2ezu::rounded_rectangle (cr, x0, y0, w, h, 7);
		cairo_clip (cr);
		double const dashes[] = { 1, 2 };
		cairo_set_dash (cr, dashes, 2, 0);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_source_rgba (cr, 0, 0, 0, 1);
		cairo_move_to (cr, xa + 1.5, y0 - .5);
		cairo_line_to (cr, xa + 1.5, y1 + .5);
		cairo_stroke (cr);
		cairo_set_dash (cr, nullptr, 0, 0);
		// The lower end stops at zero: a negative time would lie left of the bar, and one far
		// enough below zero has no logarithm.
		double const xl = X (std::max (0.0, avg - dev)), xh = X (avg + dev);
		if (xh - xl > 2) {
			cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
			double const ym = y0 + (int) (h / 2) + .5;
			double const l = floor (xl + 2), r = ceil (xh + 2);
			cairo_move_to (cr, l, ym);
			cairo_line_to (cr, r, ym);
			cairo_stroke (cr);
			for (double x : { l - .5, r - .5 }) {
				cairo_move_to (cr, x, ym - (int) (h / 4));
				cairo_line_to (cr, x, ym + (int) (h / 4));
				cairo_stroke (cr);
			}
		}
		cairo_restore (cr);
	}
	cairo_destroy (cr);
	return true;
}
