#pragma once

/* The small drawings around a processor row's name button: a port icon
 * above and below it (the channels at the processor's input and output as
 * pins) and a routing icon at the top and bottom (how the channels reach a
 * plug-in's input pins and how its output pins reach the outputs: wires,
 * side-chain inputs, unconnected pins and pass-throughs). The processor box
 * fills them in; they keep their own copies of counts and maps. */

#include <functional>

#include <gtkmm/drawingarea.h>

#include "velmor/plugins/chan_mapping.h"
#include "velmor/process/chan_count.h"

/* A member of each processor row (ProcessorEntry), which packs it; the
 * processor box sets it to the plug-in's input pins (above) or output pins
 * (below) each time it draws the wiring between the rows
 * (setup_routing_feeds). */
class ProcessorPortIcon : public Gtk::DrawingArea
{
public:
	// input: the icon above the button (the processor's inputs), else below
	ProcessorPortIcon (bool input);
	// one pin per channel, audio and MIDI drawn apart
	void set_ports (VELMOR::ChanCount c) { _port_count = c; queue_draw (); }
	VELMOR::ChanCount ports () const { return _port_count; }

protected:
	bool on_expose_event (GdkEventExpose*) override;

private:
	bool _input_side;
	VELMOR::ChanCount _port_count;
};

/* A member of each processor row, above (input) or below (output) its name
 * button. The processor box sets it and its neighbours' feeds in one pass
 * over the rows (setup_routing_feeds) when the rows are laid out and when a
 * row's plug-in changes its configuration or pin map. An icon whose map is
 * the identity is hidden; an output icon that the next row's input icon can
 * coalesce with is hidden and that one draws both. */
class ProcessorRoutingIcon : public Gtk::DrawingArea
{
public:
	ProcessorRoutingIcon (bool input);

	// this row's processor: in and out are the channels the row gets and gives,
	// sinks and sources the plug-in's pins, with the maps between them and the
	// pass-through map
	void set (VELMOR::ChanCount const& in, VELMOR::ChanCount const& out, VELMOR::ChanCount const& sinks, VELMOR::ChanCount const& sources,
	          VELMOR::ChanMapping const& in_pins, VELMOR::ChanMapping const& out_pins, VELMOR::ChanMapping const& thru);
	// what the row above gives (set_feeding: what the row below takes), so that
	// the icon can draw the wires between the two
	void set_fed_by (VELMOR::ChanCount const& out, VELMOR::ChanCount const& sources, VELMOR::ChanMapping const& out_pins, VELMOR::ChanMapping const& thru);
	void set_feeding (VELMOR::ChanCount const& in, VELMOR::ChanCount const& sinks, VELMOR::ChanMapping const& in_pins, VELMOR::ChanMapping const& thru);
	// the first or last icon of the list: drawn taller
	void set_terminal (bool);
	void copy_state (ProcessorRoutingIcon const&);
	void clear_prev () { _has_prev = false; }
	void clear_next () { _has_next = false; }

	// the input (output) map takes channel i to pin i for every channel, with no
	// pass-through: nothing worth drawing
	bool in_identity () const;
	bool out_identity () const;
	// the wires to the neighbour add nothing either: the two icons may be drawn as one
	bool can_coalesce () const;
	bool terminal () const { return _terminal; }

	/* the centre of pin i of n in an icon w pixels wide */
	// (pixels; a lone pin in the middle, others spread over 15% to 85% of the width)
	static double pin_x_pos (uint32_t i, double w, uint32_t n, bool half_pixel);

protected:
	bool on_expose_event (GdkEventExpose*) override;

private:
	/* each sink pin, MIDI first: its kind, its x in an icon w wide, and
	 * the input channel that feeds it (valid false: unconnected) */
	void each_sink_pin (double w, std::function<void (VELMOR::DataType, double x, bool valid, uint32_t channel)> const&) const;
	void expose_input_map (cairo_t*, double w, double h);
	/* the input map drawn from the source pins of the row above, whose own
	 * output icon the box hides when the two coalesce */
	void expose_coalesced_input_map (cairo_t*, double w, double h);
	void expose_output_map (cairo_t*, double w, double h);

	VELMOR::ChanCount _in_count, _out_count, _source_count, _sink_count;
	VELMOR::ChanMapping _in_pins, _out_pins, _thru_pins;
	VELMOR::ChanCount _prev_out_count, _prev_source_count;
	VELMOR::ChanMapping _prev_out_pins, _prev_thru_pins;
	VELMOR::ChanCount _next_in_count, _next_sink_count;
	VELMOR::ChanMapping _next_in_pins, _next_thru_pins;
	bool _has_prev = false;
	bool _has_next = false;
	bool _input_side;
	bool _terminal = false;
};
