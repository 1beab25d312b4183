/*
 * Draws, with cairo, the pins of a processor row and the wires between its channels and a
 * plug-in's pins. The caller hands a routing icon copies of the row's counts and maps, and of what
 * the neighbouring rows give and take; these are only read when an expose event comes. The expose
 * handler then picks one of three drawings: the output map, the plain input map, or an input map
 * joined to the row above. All of them place pins with pin_x_pos and order them with row_index, so
 * that a channel stands at the same x wherever the count is the same.
 */
#include "plugins/processors/routing_icon.h"

#include <cmath>

#include "config/ui_config.h"

using namespace VELMOR;

namespace {

// Cairo takes colour parts from 0 to 1, hence the division by 255. Whatever is not MIDI gets the
// audio colour.
void
set_kind_colour (cairo_t* cr, DataType t)
{
	if (t == DataType::MIDI) {
		cairo_set_source_rgb (cr, 150 / 255.0, 9 / 255.0, 9 / 255.0);
	} else {
		cairo_set_source_rgb (cr, 74 / 255.0, 138 / 255.0, 14 / 255.0);
	}
}

/* pins of both kinds in one row: MIDI first */
uint32_t
row_index (ChanCount const& c, DataType t, uint32_t i)
{
	// With 1 MIDI and 2 audio pins, audio pin 1 comes to index 2; the total passed to pin_x_pos
	// must then be 3, counting both kinds.
	return t == DataType::MIDI ? i : c.n_midi () + i;
}

// The clip to the exposed area is not undone, so it also bounds whatever the caller draws
// afterwards with the same context. Call it before other drawing, since it paints over the whole
// widget.
void
fill_background (Gtk::Widget& w, cairo_t* cr, GdkEventExpose* ev)
{
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cairo_clip (cr);
	Gdk::Color const bg = w.get_style ()->get_bg (Gtk::STATE_NORMAL);
	cairo_set_source_rgb (cr, bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	Gtk::Allocation const a = w.get_allocation ();
	cairo_rectangle (cr, 0, 0, a.get_width (), a.get_height ());
	cairo_fill (cr);
}

// Half the width of the ground and side-chain marks, in pixels: 3 at scale 1, 5 at scale 2, and
// not below 3 at smaller scales.
double
gap ()
{
	double const s = UIConfiguration::instance ().get_ui_scale ();
	return rint (std::max (2.0 * s, 2.0)) + 1;
}

// The mark for a pin or channel that nothing feeds: a stem up from the bottom edge to a crossbar.
// With h = 8 the bar lies at 5.5; the half pixel keeps a line one pixel wide sharp.
void
draw_gnd (cairo_t* cr, double x, double y, double h, DataType t)
{
	double const g = gap ();
	double const b = rint (0.66 * h) + .5;
	set_kind_colour (cr, t);
	cairo_move_to (cr, x, y + h);
	cairo_line_to (cr, x, y + b);
	cairo_move_to (cr, x - g, y + b);
	cairo_line_to (cr, x + g, y + b);
	cairo_stroke (cr);
}

// A filled triangle standing on the bottom edge with its tip near half height (4.5 for h = 8), for
// a source beyond the row's own input channels.
void
draw_sidechain (cairo_t* cr, double x, double y, double h, DataType t)
{
	double const g = gap ();
	set_kind_colour (cr, t);
	cairo_move_to (cr, x - g, y + h);
	cairo_line_to (cr, x, y + rint (0.5 * h) + .5);
	cairo_line_to (cr, x + g, y + h);
	cairo_close_path (cr);
	cairo_fill (cr);
}

// A small ring with a short stem to the bottom edge, for a channel that arrives past the pins and
// so has no source pin to draw a wire from.
void
draw_thru_src (cairo_t* cr, double x, double y, double h, DataType t)
{
	set_kind_colour (cr, t);
	cairo_arc (cr, x, y + h - 2.5, 1, 0, 2 * M_PI);
	cairo_move_to (cr, x, y + h - 1.5);
	cairo_line_to (cr, x, y + h);
	cairo_stroke (cr);
}

/* a channel taken past the pins: a small ring under its wire's top */
void
draw_thru_sink (cairo_t* cr, double x, double y, DataType t)
{
	set_kind_colour (cr, t);
	cairo_arc (cr, x, y + 2, 1, 0, 2 * M_PI);
	cairo_move_to (cr, x, y);
	cairo_line_to (cr, x, y + 1);
	cairo_stroke (cr);
}

// Looks the map up forwards: whether index i itself has an entry. For a pin map i is a pin, for a
// pass-through map an output channel.
bool
has_entry (ChanMapping const& m, DataType t, uint32_t i)
{
	bool valid = false;
	m.get (t, i, &valid);
	return valid;
}

// Looks the map up backwards: whether some entry leads to i. For a pin map i is a channel, for a
// pass-through map the input channel taken.
bool
has_source (ChanMapping const& m, DataType t, uint32_t i)
{
	bool valid = false;
	m.get_src (t, i, &valid);
	return valid;
}

// The control points lie straight below the start and straight above the end, so the wire leaves
// and arrives upright. From y 0 to h it makes an S, or a plain vertical line when x0 equals x1.
void
draw_connection (cairo_t* cr, double x0, double x1, double y0, double y1, DataType t)
{
	double const d = std::fabs (y1 - y0);
	set_kind_colour (cr, t);
	cairo_move_to (cr, x0, y0);
	cairo_curve_to (cr, x0, y0 + d, x1, y1 - d, x1, y1);
	cairo_stroke (cr);
}

} // namespace

// Starts with one audio pin until set_ports is called. The width is left to the container; the
// height is at least 2 pixels.
ProcessorPortIcon::ProcessorPortIcon (bool input)
	: _input_side (input)
	, _port_count (DataType::AUDIO, 1)
{
	double const s = UIConfiguration::instance ().get_ui_scale ();
	set_size_request (-1, std::max (2, (int) rint (2 * s)));
}

// Bars are filled, not stroked, so the pin positions are taken without the half pixel. With no
// ports only the background is painted.
bool
ProcessorPortIcon::on_expose_event (GdkEventExpose* ev)
{
	cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
	fill_background (*this, cr, ev);
	double const s = UIConfiguration::instance ().get_ui_scale ();
	Gtk::Allocation const a = get_allocation ();
	uint32_t const n = _port_count.n_total ();
	double const bar = rint (std::max (2 * s, 2.0));
	for (uint32_t i = 0; i < n; ++i) {
		set_kind_colour (cr, i < _port_count.n_midi () ? DataType::MIDI : DataType::AUDIO);
		double const x = ProcessorRoutingIcon::pin_x_pos (i, a.get_width (), n, false);
		cairo_rectangle (cr, x + 1 - bar / 2, 0, bar + 1, a.get_height ());
		cairo_fill (cr);
	}
	cairo_destroy (cr);
	return true;
}

ProcessorRoutingIcon::ProcessorRoutingIcon (bool input)
	: _input_side (input)
{
	set_terminal (false);
}

// For w = 100, three pins stand at 15, 50 and 85. The lone pin needs its own case, as n - 1 would
// divide by zero. half_pixel is for strokes one pixel wide, which would otherwise blur over two
// columns.
double
ProcessorRoutingIcon::pin_x_pos (uint32_t i, double w, uint32_t n, bool half_pixel)
{
	double const x = n == 1 ? rint (w * .5) : rint ((0.15 + 0.7 * i / (n - 1.0)) * w);
	return half_pixel ? x + .5 : x;
}

// Only stores copies and asks for no redraw, unlike ProcessorPortIcon's set_ports.
void
ProcessorRoutingIcon::set (ChanCount const& in, ChanCount const& out, ChanCount const& sinks, ChanCount const& sources,
                           ChanMapping const& in_pins, ChanMapping const& out_pins, ChanMapping const& thru)
{
	_in_count = in;
	_out_count = out;
	_sink_count = sinks;
	_source_count = sources;
	_in_pins = in_pins;
	_out_pins = out_pins;
	_thru_pins = thru;
}

// Raises _has_prev, which the drawing tests before it uses these copies. clear_prev lowers the
// flag but leaves the old values, so new code must test it too. set_feeding and _has_next work the
// same way.
void
ProcessorRoutingIcon::set_fed_by (ChanCount const& out, ChanCount const& sources, ChanMapping const& out_pins, ChanMapping const& thru)
{
	_prev_out_count = out;
	_prev_source_count = sources;
	_prev_out_pins = out_pins;
	_prev_thru_pins = thru;
	_has_prev = true;
}

void
ProcessorRoutingIcon::set_feeding (ChanCount const& in, ChanCount const& sinks, ChanMapping const& in_pins, ChanMapping const& thru)
{
	_next_in_count = in;
	_next_sink_count = sinks;
	_next_in_pins = in_pins;
	_next_thru_pins = thru;
	_has_next = true;
}

// The height grows with the square root of the UI scale: 8 pixels at scale 1 and 16 at scale 4, or
// 12 and 24 for a terminal icon.
void
ProcessorRoutingIcon::set_terminal (bool yn)
{
	_terminal = yn;
	double const r = std::sqrt (UIConfiguration::instance ().get_ui_scale ());
	int h = std::max (8, (int) std::nearbyint (8 * r));
	if (yn) {
		h += std::max (4, (int) std::nearbyint (4 * r));
	}
	set_size_request (-1, h);
}

// Leaves out _input_side, _terminal and the requested height: the target keeps its own place in
// the list.
void
ProcessorRoutingIcon::copy_state (ProcessorRoutingIcon const& o)
{
	_in_count = o._in_count;
	_out_count = o._out_count;
	_source_count = o._source_count;
	_sink_count = o._sink_count;
	_in_pins = o._in_pins;
	_out_pins = o._out_pins;
	_thru_pins = o._thru_pins;
	_prev_out_count = o._prev_out_count;
	_prev_source_count = o._prev_source_count;
	_prev_out_pins = o._prev_out_pins;
	_prev_thru_pins = o._prev_thru_pins;
	_next_in_count = o._next_in_count;
	_next_sink_count = o._next_sink_count;
	_next_in_pins = o._next_in_pins;
	_next_thru_pins = o._next_thru_pins;
	_has_prev = o._has_prev;
	_has_next = o._has_next;
}

// The totals matter as well as the identity: two pins mapped 0 to 0 and 1 to 1 with three input
// channels is no identity here, since the third channel goes nowhere.
bool
ProcessorRoutingIcon::in_identity () const
{
	if (_thru_pins.n_total () > 0) {
		return false;
	}
	return _in_pins.is_monotonic () && _in_pins.is_identity () && _in_pins.n_total () == _sink_count.n_total () && _in_pins.n_total () == _in_count.n_total ();
}

bool
ProcessorRoutingIcon::out_identity () const
{
	if (_thru_pins.n_total () > 0) {
		return false;
	}
	return _out_pins.is_monotonic () && _out_pins.is_identity () && _out_pins.n_total () == _source_count.n_total () && _out_pins.n_total () == _out_count.n_total ();
}

// One of the two maps that meet may be crossed, but not both, as a single set of wires then has to
// show two crossings. The counts must also agree from the pins above to the pins here. An output
// icon never coalesces; it is the input icon below that does the joint drawing.
bool
ProcessorRoutingIcon::can_coalesce () const
{
	if (_thru_pins.n_total () > 0) {
		return false;
	}
	if (_has_prev) {
		if (_prev_out_count != _prev_source_count) {
			return false;
		}
		if (!_prev_out_pins.is_identity () && !_in_pins.is_identity ()) {
			return false;
		}
	}
	if (!_input_side) {
		return false;
	}
	return _sink_count == _in_count && (!_has_prev || _sink_count == _prev_out_count);
}

bool
ProcessorRoutingIcon::on_expose_event (GdkEventExpose* ev)
{
	cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	fill_background (*this, cr, ev);
	cairo_set_line_width (cr, 1);
	Gtk::Allocation const a = get_allocation ();
	double const w = a.get_width ();
	double const h = a.get_height ();
	if (!_input_side) {
		expose_output_map (cr, w, h);
	} else if (can_coalesce ()) {
		/* the row above hides its bottom icon: this one draws both sides */
		expose_coalesced_input_map (cr, w, h);
	} else {
		expose_input_map (cr, w, h);
	}
	cairo_destroy (cr);
	return true;
}

// The channel passed is meaningless when valid is false, so callbacks must test valid first.
void
ProcessorRoutingIcon::each_sink_pin (double w, std::function<void (DataType, double, bool, uint32_t)> const& f) const
{
	uint32_t const n_sinks = _sink_count.n_total ();
	for (DataType t : { DataType::MIDI, DataType::AUDIO }) {
		for (uint32_t p = 0; p < _sink_count.get (t); ++p) {
			bool valid = false;
			uint32_t const ch = _in_pins.get (t, p, &valid);
			f (t, pin_x_pos (row_index (_sink_count, t, p), w, n_sinks, true), valid, ch);
		}
	}
}

// The order of the tests decides the mark. With 2 audio inputs, a pin mapped to audio channel 1
// gets a wire, or a ground if the row above gives nothing there; one mapped to channel 2 is past
// the inputs and gets the side-chain mark. Without a row above, the input channels count as fed.
void
ProcessorRoutingIcon::expose_input_map (cairo_t* cr, double w, double h)
{
	uint32_t const n_in = _in_count.n_total ();
	each_sink_pin (w, [&] (DataType t, double x1, bool valid, uint32_t ch) {
		if (!valid) {
			draw_gnd (cr, x1, 0, h, t);
		} else if (ch < _in_count.get (t) && _has_prev && !has_source (_prev_out_pins, t, ch) && !has_entry (_prev_thru_pins, t, ch)) {
			/* nothing above feeds the channel: the pin hears silence */
			draw_gnd (cr, x1, 0, h, t);
		} else if (ch < _in_count.get (t)) {
			double const x0 = pin_x_pos (row_index (_in_count, t, ch), w, n_in, true);
			draw_connection (cr, x0, x1, 0, h, t);
		} else {
			draw_sidechain (cr, x1, 0, h, t);
		}
	});
	// Input channels that the pass-through map takes get their ring here, whether or not a pin
	// uses them too.
	for (DataType t : { DataType::MIDI, DataType::AUDIO }) {
		for (uint32_t j = 0; j < _in_count.get (t); ++j) {
			if (has_source (_thru_pins, t, j)) {
				draw_thru_sink (cr, pin_x_pos (row_index (_in_count, t, j), w, n_in, true), 0, t);
			}
		}
	}
}

// Pass-through rings are not needed here, because can_coalesce refuses a row that has
// pass-throughs.
void
ProcessorRoutingIcon::expose_coalesced_input_map (cairo_t* cr, double w, double h)
{
	if (_sink_count.n_total () == 0) {
		return;
	}
	uint32_t const n_in = _in_count.n_total ();
	uint32_t const n_prev_sources = _prev_source_count.n_total ();
	each_sink_pin (w, [&] (DataType t, double x1, bool valid, uint32_t ch) {
		if (!valid) {
			draw_gnd (cr, x1, 0, h, t);
		} else if (ch >= _in_count.get (t)) {
			draw_sidechain (cr, x1, 0, h, t);
		} else if (_has_prev) {
			/* straight from the pin of the plug-in above that gives the channel */
			bool from_pin = false;
			// Backwards through the upper row's output map, from channel to source pin; the wire's
			// top is therefore spaced by that row's pin count and not by the channel count.
			uint32_t const src = _prev_out_pins.get_src (t, ch, &from_pin);
			if (from_pin) {
				double const x0 = pin_x_pos (row_index (_prev_source_count, t, src), w, n_prev_sources, true);
				draw_connection (cr, x0, x1, 0, h, t);
			} else if (has_entry (_prev_thru_pins, t, ch)) {
				draw_thru_src (cr, x1, 0, h, t);
			} else {
				draw_gnd (cr, x1, 0, h, t);
			}
		} else {
			double const x0 = pin_x_pos (row_index (_in_count, t, ch), w, n_in, true);
			draw_connection (cr, x0, x1, 0, h, t);
		}
	});
}

void
ProcessorRoutingIcon::expose_output_map (cairo_t* cr, double w, double h)
{
	double const s = UIConfiguration::instance ().get_ui_scale ();
	int const dh = std::max (4, (int) rint (4 * s));
	// A terminal icon keeps its lowest dh pixels for the arrows: at scale 1, h is 12 and the wires
	// end at 8.
	double const ht = _terminal ? h - dh : h;
	uint32_t const n_out = _out_count.n_total ();
	uint32_t const n_sources = _source_count.n_total ();

	/* what the row below takes of an output channel, by its pins or past them */
	auto taken_below = [this] (DataType t, uint32_t ch) {
		// Means something only while _has_next is set, so both uses test that first.
		return has_source (_next_in_pins, t, ch) || has_source (_next_thru_pins, t, ch);
	};

	if (n_sources > 0) {
		for (DataType t : { DataType::MIDI, DataType::AUDIO }) {
			for (uint32_t p = 0; p < _source_count.get (t); ++p) {
				bool valid = false;
				uint32_t const ch = _out_pins.get (t, p, &valid);
				if (!valid) {
					continue;
				}
				uint32_t const i = row_index (_source_count, t, p);
				/* (a first MIDI pin keeps its wire: the MIDI goes on down the list) */
				if (_has_next && !taken_below (t, ch) && !(i == 0 && t == DataType::MIDI)) {
					continue;
				}
				double const x0 = pin_x_pos (i, w, n_sources, true);
				double const x1 = pin_x_pos (row_index (_out_count, t, ch), w, n_out, true);
				draw_connection (cr, x0, x1, 0, ht, t);
			}
		}
	}

	// The second pass goes over output channels instead of pins, to mark those that no output pin
	// gives.
	for (DataType t : { DataType::MIDI, DataType::AUDIO }) {
		for (uint32_t p = 0; p < _out_count.get (t); ++p) {
			uint32_t const i = row_index (_out_count, t, p);
			double const x = pin_x_pos (i, w, n_out, true);
			if (_terminal) {
				if (!has_source (_out_pins, t, p)) {
					bool thru = false;
					uint32_t const src = _thru_pins.get (t, p, &thru);
					if (!thru) {
						draw_gnd (cr, x, 0, ht, t);
					} else if (src < _in_count.get (t)) {
						draw_thru_src (cr, x, 0, ht, t);
					} else {
						draw_sidechain (cr, x, 0, ht, t);
					}
				}
				/* where the signal leaves the list: an arrow per channel */
				double const a = dh - 1;
				set_kind_colour (cr, t);
				cairo_move_to (cr, x, h - dh);
				cairo_line_to (cr, x, h - 2);
				cairo_stroke (cr);
				cairo_move_to (cr, x - a, h - a);
				cairo_line_to (cr, x, h - .5);
				cairo_line_to (cr, x + a, h - a);
				cairo_line_to (cr, x, h - a / 2);
				cairo_close_path (cr);
				// The path is kept so that the stroke can outline the same head; a plain fill
				// would clear it.
				cairo_fill_preserve (cr);
				cairo_stroke (cr);
				continue;
			}
			if (_has_next && !taken_below (t, p) && !(i == 0 && t == DataType::MIDI)) {
				continue;
			}
			if (has_source (_out_pins, t, p)) {
				/* its wire is drawn */
				continue;
			}
			// A channel that nothing gives but a pin below takes is left unmarked here: the input
			// maps draw the ground at that pin themselves.
			bool thru = false;
			uint32_t const src = _thru_pins.get (t, p, &thru);
			if (thru) {
				if (src < _in_count.get (t)) {
					draw_thru_src (cr, x, 0, h, t);
				} else {
					draw_sidechain (cr, x, 0, h, t);
				}
			} else if (_has_next && has_source (_next_thru_pins, t, p)) {
				/* the row below takes the channel past its pins, and nothing gives it */
				draw_gnd (cr, x, 0, h, t);
			}
		}
	}
}
