#include "strips/meters/velmor_meter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <cairomm/context.h>
#include <gdkmm/general.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include "config/ui_config.h"
#include "strips/meters/level_meter.h"

ZELT::Signal<void ()> VelmorMeter::ResetAllPeakDisplays;
ZELT::Signal<void (VELMOR::Route*)> VelmorMeter::ResetRoutePeakDisplays;
ZELT::Signal<void (VELMOR::RouteGroup*)> VelmorMeter::ResetGroupPeakDisplays;
ZELT::Signal<void ()> VelmorMeter::RedrawMetrics;

namespace {

typedef std::tuple<std::string, int, int, int, int> Key; /* name, type, data types, width, height */
std::map<Key, Cairo::RefPtr<Cairo::ImageSurface>>&
cache ()
{
	static std::map<Key, Cairo::RefPtr<Cairo::ImageSurface>> c;
	return c;
}

int
types_bits (std::vector<VELMOR::DataType> const& types)
{
	int b = 0;
	for (auto const& t : types) {
		b |= (t == VELMOR::DataType::MIDI) ? 2 : 1;
	}
	return b ? b : 1;
}

bool
ends_with (std::string const& s, std::string const& e)
{
	return s.size () >= e.size () && s.compare (s.size () - e.size (), e.size (), e) == 0;
}

Cairo::RefPtr<Cairo::ImageSurface>
render (Gtk::Widget* w, VELMOR::MeterType type, int bits, bool labels)
{
	int const width = w->get_width ();
	int const height = w->get_height ();
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (width, 1), std::max (height, 1));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	Gdk::Color const bg = w->get_style ()->get_bg (Gtk::STATE_NORMAL);
	Gdk::Color const fg = w->get_style ()->get_fg (Gtk::STATE_NORMAL);
	cr->set_source_rgb (bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cr->paint ();
	cr->set_source_rgb (fg.get_red_p (), fg.get_green_p (), fg.get_blue_p ());
	cr->set_line_width (1.0);

	Glib::RefPtr<Pango::Layout> layout = w->create_pango_layout ("");
	layout->set_font_description (UIConfiguration::instance ().get_small_font ());

	std::vector<std::pair<float, float>> marks;
	if (bits & 1) {
		marks = VelmorMeter::scale_marks (type);
	} else {
		/* MIDI: velocity steps */
		for (int v : { 0, 32, 64, 96, 127 }) {
			marks.push_back (std::make_pair ((float) v, v / 127.f));
		}
	}
	if (labels) {
		layout->set_text ("0");
		int tw, th;
		layout->get_pixel_size (tw, th);
		for (VelmorMeter::LabelRow const& row : VelmorMeter::label_rows (marks, height, th)) {
			char buf[16];
			snprintf (buf, sizeof (buf), "%.0f", std::fabs (row.value));
			layout->set_text (buf);
			layout->get_pixel_size (tw, th);
			cr->move_to (std::max (0, width - tw - 1), row.top);
			layout->show_in_cairo_context (cr);
		}
		return s;
	}
	for (auto const& m : marks) {
		double const y = std::floor ((height - 1) * (1.0 - m.second)) + 0.5;
		cr->move_to (0, y);
		cr->line_to (width, y);
		cr->stroke ();
	}
	return s;
}

bool
expose (GdkEventExpose* ev, VELMOR::MeterType type, std::vector<VELMOR::DataType> const& types, Gtk::Widget* w, bool labels)
{
	if (!w || !w->get_window ()) {
		return true;
	}
	Key const k (w->get_name () + (labels ? "" : "#ticks"), (int) type, types_bits (types), w->get_width (), w->get_height ());
	auto i = cache ().find (k);
	if (i == cache ().end ()) {
		i = cache ().insert (std::make_pair (k, render (w, type, types_bits (types), labels))).first;
	}
	Cairo::RefPtr<Cairo::Context> cr = w->get_window ()->create_cairo_context ();
	if (ev) {
		cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
		cr->clip ();
	}
	int const x0 = w->get_has_window () ? 0 : w->get_allocation ().get_x ();
	int const y0 = w->get_has_window () ? 0 : w->get_allocation ().get_y ();
	cr->set_source (i->second, x0, y0);
	cr->paint ();
	return true;
}

} // namespace

std::vector<std::pair<float, float>>
VelmorMeter::scale_marks (VELMOR::MeterType type)
{
	std::vector<float> db;
	switch (type) {
	case VELMOR::MeterK20: db = { 0, -4, -8, -12, -16, -20, -24, -28, -32, -36, -40 }; break;
	case VELMOR::MeterK14: db = { 0, -4, -8, -14, -20, -24, -28, -34, -40 }; break;
	case VELMOR::MeterK12: db = { 0, -4, -8, -12, -16, -20, -24, -28, -32, -40 }; break;
	case VELMOR::MeterVU: db = { 3, 0, -3, -5, -7, -10, -20 }; break;
	case VELMOR::MeterIEC1DIN: db = { 5, 0, -5, -10, -20, -30, -40, -50 }; break;
	case VELMOR::MeterIEC1NOR: db = { 12, 6, 0, -6, -12, -18, -24, -30, -36, -42 }; break;
	case VELMOR::MeterIEC2BBC:
	case VELMOR::MeterIEC2EBU: db = { 12, 8, 4, 0, -4, -8, -12 }; break;
	default: db = { 0, -3, -6, -9, -12, -18, -24, -30, -40, -50, -60 }; break;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	std::vector<std::pair<float, float>> r;
	for (float d : db) {
		float level, peak;
		float x = d;
		/* K meters and the broadcast meters label their own zero */
		switch (type) {
		case VELMOR::MeterK20: x = d - 20; break;
		case VELMOR::MeterK14: x = d - 14; break;
		case VELMOR::MeterK12: x = d - 12; break;
		default: break;
		}
		MeterLaw::deflection (type, x, x, (int) ui.get_meter_line_up_level (), (int) ui.get_meter_line_up_din (), (int) ui.get_meter_vu_standard (), level, peak);
		r.push_back (std::make_pair (d, level));
	}
	return r;
}

std::vector<VelmorMeter::LabelRow>
VelmorMeter::label_rows (std::vector<std::pair<float, float>> const& marks, int height, int text_height)
{
	std::vector<LabelRow> rows;
	/* from the top of the scale down; each label is centred on its mark and
	 * kept inside the scale */
	std::vector<std::pair<float, float>> down (marks);
	std::stable_sort (down.begin (), down.end (), [] (std::pair<float, float> const& a, std::pair<float, float> const& b) { return a.second > b.second; });
	double next_free = -INFINITY;
	for (auto const& m : down) {
		double const y = std::floor ((height - 1) * (1.0 - m.second)) + 0.5;
		double const top = std::max (0.0, std::min ((double) height - text_height, y - text_height / 2.0));
		if (top < next_free) {
			continue;
		}
		rows.push_back (LabelRow { m.first, top });
		next_free = top + text_height;
	}
	return rows;
}

bool
VelmorMeter::meter_expose_metrics (GdkEventExpose* ev, VELMOR::MeterType type, std::vector<VELMOR::DataType> const& types, Gtk::Widget* w)
{
	return expose (ev, type, types, w, true);
}

bool
VelmorMeter::meter_expose_ticks (GdkEventExpose* ev, VELMOR::MeterType type, std::vector<VELMOR::DataType> const& types, Gtk::Widget* w)
{
	return expose (ev, type, types, w, false);
}

void
VelmorMeter::meter_clear_pattern_cache (int which)
{
	for (auto i = cache ().begin (); i != cache ().end ();) {
		std::string name = std::get<0> (i->first);
		if (ends_with (name, "#ticks")) {
			name.resize (name.size () - 6);
		}
		bool drop;
		if (ends_with (name, "Left")) {
			drop = which & 1;
		} else if (ends_with (name, "Right")) {
			drop = which & 2;
		} else {
			drop = which & 4;
		}
		i = drop ? cache ().erase (i) : std::next (i);
	}
}
