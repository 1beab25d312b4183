/* The pin editor's routing drawing: its model (a snapshot of the insert),
 * the layout of ports, instance boxes and pins, drawing, and editing the
 * channel maps with the pointer. */

#include <algorithm>
#include <cmath>

#include <gtkmm/style.h>
#include <pango/pangocairo.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"

#include "text/i18n.h"
#include "plugins/pins/plugin_pin_widget.h"

using namespace VELMOR;

namespace {

/* MIDI first: the index of an element along its edge */
uint32_t
draw_index (DataType dt, uint32_t id, ChanCount const& c)
{
	// With 2 MIDI channels, audio id 0 gets index 2, while MIDI ids keep their own number.
	return dt == DataType::AUDIO ? id + c.n_midi () : id;
}

void
rounded_rectangle (cairo_t* cr, double x, double y, double w, double h, double r, bool bottom = true)
{
	// Only lays the path, clockwise from the top right corner; the caller strokes or fills it.
	// Without bottom the two lower corners are square.
	cairo_new_sub_path (cr);
	cairo_arc (cr, x + w - r, y + r, r, -M_PI / 2, 0);
	if (bottom) {
		cairo_arc (cr, x + w - r, y + h - r, r, 0, M_PI / 2);
		cairo_arc (cr, x + r, y + h - r, r, M_PI / 2, M_PI);
	} else {
		cairo_line_to (cr, x + w, y + h);
		cairo_line_to (cr, x, y + h);
	}
	cairo_arc (cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
	cairo_close_path (cr);
}

uint32_t
bus_of (Plugin::IOPortDescription const& d, std::shared_ptr<Plugin> const& plugin, DataType dt, bool input, uint32_t id)
{
	/* pins are numbered into buses by their groups: the first group (or no
	 * group) is bus 0, each further group the next bus */
	if (!plugin || d.group_name.empty ()) {
		return 0;
	}
	uint32_t bus = 0;
	// Counts the changes of group name from pin 0 up to this one. Groups A, A, B, B give buses 0,
	// 0, 1, 1; a name that comes back counts as a new bus, so A, B, A gives 0, 1, 2.
	std::string last = plugin->describe_io_port (dt, input, 0).group_name;
	for (uint32_t i = 1; i <= id; ++i) {
		std::string const g = plugin->describe_io_port (dt, input, i).group_name;
		if (g != last) {
			++bus;
			last = g;
		}
	}
	return bus;
}

} // namespace

/* ---- model */

void
PluginPinWidget::plugin_reconfigured ()
{
	// Replaces the whole snapshot by a new reading of the insert. Drawing and hit testing work on
	// this copy, so it has to be renewed after the insert changes. The handlers that write maps
	// raise _updates_suppressed meanwhile, since a rebuild half-way would reset the selection and
	// drag state they still rely on.
	if (_updates_suppressed) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return;
	}

	_instance_count = pi->get_count ();
	_configured_in = pi->input_streams ();
	_configured_out = pi->output_streams ();
	_internal_in = pi->internal_streams ();
	// Input ids at or above the configured count are taken as side-chain inputs below, so the
	// internal count must not be the smaller one.
	if (_internal_in.n_total () < _configured_in.n_total ()) {
		_internal_in = _configured_in;
	}
	_pins_in = pi->natural_input_streams ();
	_pins_out = pi->natural_output_streams ();
	update_controls ();

	// Selection, target and drag refer to elements of the old list and are dropped with it; a drag
	// in progress ends here.
	_elements.clear ();
	_selected.reset ();
	_target.reset ();
	_hovered.reset ();
	_detached.reset ();
	_dragging = false;
	_plain_input_count = 0;
	_sidechain_input_count = 0;

	// The counter runs over the MIDI channels first and then the audio ones: with 1 MIDI and 2
	// audio channels, i = 2 is audio id 1.
	for (uint32_t i = 0; i < _internal_in.n_total (); ++i) {
		DataType const dt = i < _internal_in.n_midi () ? DataType::MIDI : DataType::AUDIO;
		uint32_t const id = dt == DataType::MIDI ? i : i - _internal_in.n_midi ();
		// With 2 configured and 3 internal audio inputs, audio id 2 is a side-chain input.
		bool const sc = id >= _configured_in.get (dt);
		(sc ? _sidechain_input_count : _plain_input_count) += 1;
		_elements.push_back (CtrlWidget ("", Input, dt, id, 0, 0, sc));
	}
	for (uint32_t i = 0; i < _configured_out.n_total (); ++i) {
		DataType const dt = i < _configured_out.n_midi () ? DataType::MIDI : DataType::AUDIO;
		uint32_t const id = dt == DataType::MIDI ? i : i - _configured_out.n_midi ();
		_elements.push_back (CtrlWidget ("", Output, dt, id, 0, 0, false));
	}

	_input_maps.clear ();
	_output_maps.clear ();
	// The order of these additions matters: draw_bus_groups expects the pins of one instance
	// together and in rising id, and the drawing loop paints later elements over earlier ones.
	for (uint32_t k = 0; k < _instance_count; ++k) {
		std::shared_ptr<Plugin> plugin = pi->plugin (k);
		for (uint32_t i = 0; i < _pins_in.n_total (); ++i) {
			DataType const dt = i < _pins_in.n_midi () ? DataType::MIDI : DataType::AUDIO;
			uint32_t const id = dt == DataType::MIDI ? i : i - _pins_in.n_midi ();
			// Without a plugin object the pin still gets its place, with an empty description and
			// bus 0.
			Plugin::IOPortDescription const d = plugin ? plugin->describe_io_port (dt, true, id) : Plugin::IOPortDescription ();
			_elements.push_back (CtrlWidget (d.name, Sink, dt, id, k, bus_of (d, plugin, dt, true, id), d.is_sidechain));
		}
		for (uint32_t i = 0; i < _pins_out.n_total (); ++i) {
			DataType const dt = i < _pins_out.n_midi () ? DataType::MIDI : DataType::AUDIO;
			uint32_t const id = dt == DataType::MIDI ? i : i - _pins_out.n_midi ();
			Plugin::IOPortDescription const d = plugin ? plugin->describe_io_port (dt, false, id) : Plugin::IOPortDescription ();
			_elements.push_back (CtrlWidget (d.name, Source, dt, id, k, bus_of (d, plugin, dt, false, id), false));
		}
		_input_maps[k] = pi->input_map (k);
		_output_maps[k] = pi->output_map (k);
	}

	_midi_bypass = pi->has_midi_bypass ();
	_thru_map = pi->thru_map ();

	/* room for every port and pin */
	uint32_t const io = std::max (_internal_in.n_total (), _configured_out.n_total ());
	// The instances stand side by side, so their pins add up across the width: 2 instances with 4
	// inputs and 2 outputs each count as 8.
	uint32_t const pins = std::max (_pins_in.n_total () * _instance_count, _pins_out.n_total () * _instance_count);
	double w = std::max ({ io * 25.0, pins * std::trunc (_pin_size + 20), (double) std::ceil ((float) (_instance_count * _margin_y * 0.45 * 16 / 9)) });
	w = std::max (w, 300.0);
	double h = std::trunc (_pin_size * (2 * _sidechain_input_count + 2) + 3.5 * _margin_y);
	h = std::max (h, 200.0);
	// Width is rounded up to tens plus 50, height up to a multiple of four: 304 by 201 becomes 360
	// by 204.
	double const nw = std::ceil ((float) (w * 0.1)) * 10 + 50;
	double const nh = std::ceil ((float) (h / 4)) * 4;
	if (nw != _min_width || nh != _min_height) {
		_min_width = nw;
		_min_height = nh;
		_area.queue_resize ();
	}

	// The new elements have no positions yet, and with an unchanged size no allocation need
	// follow; the next expose therefore has to lay them out.
	_layout_valid = false;
	_area.queue_draw ();
}

PluginPinWidget::CtrlWidget const*
PluginPinWidget::find_io_ctrl (CtrlType t, DataType dt, uint32_t id, uint32_t ip) const
{
	// An exact match on all four fields. Input and Output elements are made with instance 0, so
	// the instance matters just for pins. The pointer leads into _elements and is good until the
	// next plugin_reconfigured.
	for (auto const& cw : _elements) {
		if (cw.e->type == t && cw.e->dt == dt && cw.e->id == id && cw.e->ip == ip) {
			return &cw;
		}
	}
	return nullptr;
}

PluginPinWidget::CtrlWidget const&
PluginPinWidget::get_io_ctrl (CtrlType t, DataType dt, uint32_t id, uint32_t ip) const
{
	// For callers that know the element exists: a miss ends the program. Where an element may be
	// absent, use find_io_ctrl.
	if (CtrlWidget const* cw = find_io_ctrl (t, dt, id, ip)) {
		return *cw;
	}
	ZELT::fatal << ZELT::string_compose (_("programming error: %1"), "Invalid Plugin I/O Port.") << ZELT::endmsg;
	abort (); /*NOTREACHED*/
}

PluginPinWidget::CtrlElem
PluginPinWidget::element_for (CtrlType t, DataType dt, uint32_t id, uint32_t ip) const
{
	CtrlWidget const* cw = find_io_ctrl (t, dt, id, ip);
	// Turns a miss into an empty handle, which callers test before they use it.
	return cw ? cw->e : CtrlElem ();
}

PluginPinWidget::CtrlWidget const*
PluginPinWidget::widget_of (CtrlElem const& e) const
{
	CtrlWidget const* found = nullptr;
	for (auto const& cw : _elements) {
		if (cw.e == e) {
			found = &cw;
		}
	}
	return found;
}

bool
PluginPinWidget::element_box (CtrlType t, DataType dt, uint32_t id, uint32_t ip, double& x, double& y, double& w, double& h) const
{
	// On a miss the four results are left untouched. On a hit they are as recent as the last
	// layout pass, which runs in the expose handler.
	CtrlWidget const* cw = find_io_ctrl (t, dt, id, ip);
	if (!cw) {
		return false;
	}
	x = cw->x;
	y = cw->y;
	w = cw->w;
	h = cw->h;
	return true;
}

ChanMapping
PluginPinWidget::shown_input_map (uint32_t instance) const
{
	// Answers from the snapshot, not from the insert; an instance without an entry gives an empty
	// map.
	auto i = _input_maps.find (instance);
	return i == _input_maps.end () ? ChanMapping () : i->second;
}

ChanMapping
PluginPinWidget::shown_output_map (uint32_t instance) const
{
	auto i = _output_maps.find (instance);
	return i == _output_maps.end () ? ChanMapping () : i->second;
}

/* ---- layout */

void
PluginPinWidget::darea_size_request (Gtk::Requisition* req)
{
	req->width = (int) _min_width;
	req->height = (int) _min_height;
}

void
PluginPinWidget::darea_size_allocate (Gtk::Allocation&)
{
	// The elements are placed on the next expose, which reads the new size first.
	_layout_valid = false;
}

void
PluginPinWidget::update_element_pos ()
{
	double const p = _pin_size;
	// At least 1, as it is a divisor below even when there are no instances.
	double const n = std::max<uint32_t> (1, _instance_count);
	_inner_width = _area_width - 2 * _margin_x;
	_box_half_height = std::rint (0.45 * _margin_y);
	// Sized so that n boxes and n - 1 gaps of a fifth of a box would take 95 % of the inner width:
	// at 1000 pixels and two instances, 950 / 2.2 gives 432. The boxes are then centred in equal
	// slots.
	double const bw = std::rint (0.95 * _inner_width / (n + 0.2 * (n - 1)));
	_box_half_width = std::rint (bw / 2);
	double const cy = std::rint (_area_height / 2);

	uint32_t sc_index = 0;
	for (auto& cw : _elements) {
		_CtrlElem const& e = *cw.e;
		// Left edge of the box of this element's instance, counted from the left margin. With an
		// inner width of 1000, two instances and a half width of 216, instance 1 starts at 750 -
		// 0.5 - 216 = 533.5. For ports the value is not used.
		double const left = std::rint (_inner_width * (e.ip + 0.5) / n) - 0.5 - _box_half_width;
		switch (e.type) {
		case Input:
			if (!e.sc) {
				uint32_t const j = draw_index (e.dt, e.id, _configured_in);
				// The ports split the full width into one part more than there are ports: three in
				// 400 pixels are centred near 100, 200 and 300. Side-chain inputs are left out of
				// the count because they sit elsewhere.
				cw.x = std::rint (_area_width * (j + 1) / (_plain_input_count + 1)) - 0.5 - p / 2;
				cw.y = _margin_y - 1.5 * p;
				cw.w = p;
				cw.h = 1.5 * p;
			} else {
				// Side-chain inputs stand on the right border, one below the other in list order,
				// whatever their data type.
				cw.x = _margin_x + _inner_width - p / 2;
				cw.y = _margin_y + (sc_index + 0.5) * p;
				cw.w = 1.5 * p;
				cw.h = p;
				++sc_index;
			}
			break;
		case Sink: {
			uint32_t const j = draw_index (e.dt, e.id, _pins_in);
			cw.x = _margin_x + std::rint (left + bw * (j + 1) / (_pins_in.n_total () + 1)) - 0.5 - p / 2;
			// Centres the pin on the upper edge of the box; a Source is centred on the lower edge
			// in the same way.
			cw.y = cy - (_box_half_height + p / 2);
			cw.w = p;
			cw.h = p;
			break;
		}
		case Source: {
			uint32_t const j = draw_index (e.dt, e.id, _pins_out);
			cw.x = _margin_x + std::rint (left + bw * (j + 1) / (_pins_out.n_total () + 1)) - 0.5 - p / 2;
			cw.y = cy + _box_half_height - p / 2;
			cw.w = p;
			cw.h = p;
			break;
		}
		case Output: {
			uint32_t const j = draw_index (e.dt, e.id, _configured_out);
			cw.x = std::rint (_area_width * (j + 1) / (_configured_out.n_total () + 1)) - 0.5 - p / 2;
			cw.y = _area_height - _margin_y;
			cw.w = p;
			cw.h = 1.5 * p;
			break;
		}
		}
	}
}

void
PluginPinWidget::edge_coordinates (CtrlWidget const& cw, double& x, double& y) const
{
	// Gives the point where a wire meets the element. Wires run downwards: they leave Inputs and
	// Sources at the bottom and reach Sinks and Outputs at the top. A side-chain input is left at
	// its tip on the left.
	switch (cw.e->type) {
	case Input:
		if (cw.e->sc) {
			x = cw.x;
			y = cw.y + cw.h / 2;
		} else {
			x = cw.x + cw.w / 2;
			y = cw.y + cw.h;
		}
		break;
	case Sink:
	case Output:
		x = cw.x + cw.w / 2;
		y = cw.y;
		break;
	case Source:
		x = cw.x + cw.w / 2;
		y = cw.y + cw.h;
		break;
	}
}

/* ---- drawing */

void
PluginPinWidget::set_colour (cairo_t* cr, bool midi) const
{
	if (midi) {
		cairo_set_source_rgb (cr, 150 / 255.0, 9 / 255.0, 9 / 255.0);
	} else {
		cairo_set_source_rgb (cr, 74 / 255.0, 138 / 255.0, 14 / 255.0);
	}
}

void
PluginPinWidget::draw_connection (cairo_t* cr, double x0, double x1, double y0, double y1, bool midi, bool horizontal, bool dashed) const
{
	double const bz = 2 * _pin_size;
	// A dashed wire between two points of equal x would be a straight line through whatever lies
	// between. It is bent sideways instead, to the left in the left half of the area and to the
	// right in the right half.
	double bc = (dashed && x0 == x1) ? 1.25 * _pin_size : 0;
	if (x0 > _area_width / 2) {
		bc = -bc;
	}
	cairo_move_to (cr, x0, y0);
	if (horizontal) {
		// The first control point lies to the left of the start, so a wire from the right border
		// leaves it sideways before it turns down.
		cairo_curve_to (cr, x0 - bz, y0 + bc, x1 - bc, y1 - bz, x1, y1);
	} else {
		cairo_curve_to (cr, x0 - bc, y0 + bz, x1 - bc, y1 - bz, x1, y1);
	}
	cairo_set_line_width (cr, 3.0);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	if (dashed) {
		double const dash[] = { 5, 7 };
		cairo_set_dash (cr, dash, 2, 0);
	}
	set_colour (cr, midi);
	cairo_stroke (cr);
	// The dash pattern belongs to the context and would carry over to later strokes.
	if (dashed) {
		cairo_set_dash (cr, nullptr, 0, 0);
	}
}

void
PluginPinWidget::draw_connection (cairo_t* cr, CtrlWidget const& a, CtrlWidget const& b, bool dashed) const
{
	double x0, y0, x1, y1;
	edge_coordinates (a, x0, y0);
	edge_coordinates (b, x1, y1);
	// Colour and starting direction come from a, so a has to be the Input or Source end of the
	// wire.
	draw_connection (cr, x0, x1, y0, y1, a.e->dt == DataType::MIDI, a.e->sc, dashed);
}

void
PluginPinWidget::paint_element (cairo_t* cr, CtrlWidget const& cw) const
{
	cairo_set_line_width (cr, 1.0);
	cairo_set_source_rgb (cr, 0, 0, 0);
	// Expects the element's outline as the current path. It is kept through the stroke and the
	// fills, each of which lays a translucent tint over the colour before it, and is used up by
	// the last cairo_fill. A selected side-chain element thus gets its type's colour, then blue,
	// then a light tint.
	cairo_stroke_preserve (cr);
	set_colour (cr, cw.e->dt == DataType::MIDI);
	if (cw.e->sc) {
		cairo_fill_preserve (cr);
		cairo_set_source_rgba (cr, 0, 0, 1, 0.4);
	}
	if (cw.e == _selected || cw.e == _target) {
		cairo_fill_preserve (cr);
		cairo_set_source_rgba (cr, 0.9, 0.9, 1.0, 0.6);
	} else if (cw.prelight) {
		cairo_fill_preserve (cr);
		cairo_set_source_rgba (cr, 0.9, 0.9, 0.9, 0.3);
	}
	cairo_fill (cr);
}

void
PluginPinWidget::draw_io_pin (cairo_t* cr, CtrlWidget const& cw) const
{
	double const x = cw.x, y = cw.y, w = cw.w, h = cw.h;
	if (cw.e->type == Input && cw.e->sc) {
		/* from the right edge, pointing left */
		cairo_move_to (cr, x, y + h / 2);
		cairo_rel_line_to (cr, h / 2, -h / 2);
		cairo_rel_line_to (cr, w - h / 2, 0);
		cairo_rel_line_to (cr, 0, h);
		cairo_rel_line_to (cr, -(w - h / 2), 0);
		cairo_close_path (cr);
	} else {
		// Picks the way the shape points: an Input has its tip at the bottom and an Output at the
		// top, the same points edge_coordinates returns, so wires end exactly at the tips.
		double const d = cw.e->type == Input ? 1 : -1;
		cairo_move_to (cr, x + w / 2, cw.e->type == Input ? y + h : y);
		cairo_rel_line_to (cr, -w / 2, -d * w / 2);
		cairo_rel_line_to (cr, 0, -d * (h - w / 2));
		cairo_rel_line_to (cr, w, 0);
		cairo_rel_line_to (cr, 0, d * (h - w / 2));
		cairo_close_path (cr);
	}
	paint_element (cr, cw);
}

void
PluginPinWidget::draw_plugin_pin (cairo_t* cr, CtrlWidget const& cw)
{
	double const x = cw.x, y = cw.y, w = cw.w, h = cw.h;
	cairo_move_to (cr, x + w / 2, y);
	cairo_rel_line_to (cr, -w / 2, h / 2);
	cairo_rel_line_to (cr, w / 2, h / 2);
	cairo_rel_line_to (cr, w / 2, -h / 2);
	cairo_close_path (cr);
	paint_element (cr, cw);

	// The name is shown above the pin while it is hovered or selected; pins without a name get no
	// label.
	if ((cw.prelight || cw.e == _selected) && !cw.name.empty ()) {
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
		layout->set_text (cw.name);
		int tw, th;
		layout->get_pixel_size (tw, th);
		rounded_rectangle (cr, x + w / 2 - tw / 2.0 - 2, y - th - 2, tw + 4, th + 2, 7);
		cairo_set_source_rgba (cr, 0, 0, 0, 0.5);
		cairo_fill (cr);
		cairo_move_to (cr, x + w / 2 - tw / 2.0, y - th - 1);
		cairo_set_source_rgba (cr, 1, 1, 1, 1);
		pango_cairo_show_layout (cr, layout->gobj ());
	}
}

void
PluginPinWidget::draw_bus_groups (cairo_t* cr, CtrlType kind) const
{
	/* a bar behind each run of two or more pins of one bus */
	CtrlWidget const* first = nullptr;
	CtrlWidget const* last = nullptr;
	uint32_t members = 0;
	auto draw = [&] () {
		if (!first || members < 2) {
			return;
		}
		// The bar reaches from the first pin of the run to the right edge of the last, so the pins
		// of a run have to be neighbours.
		rounded_rectangle (cr, first->x - 1, first->y - first->h / 2, last->x + first->w + 2 - first->x, first->h, 7, false);
		cairo_set_line_width (cr, 1.0);
		cairo_set_source_rgb (cr, 0.4, 0.4, 0.4);
		cairo_stroke_preserve (cr);
		cairo_set_source_rgb (cr, 0.6, 0.6, 0.6);
		cairo_fill (cr);
	};
	for (auto const& cw : _elements) {
		if (cw.e->type != kind || cw.e->dt != DataType::AUDIO) {
			continue;
		}
		// With buses 0, 0, 1, 1 in one instance, the first pair gets its bar when bus 1 begins,
		// and the second when the next instance or the list's end is reached. With 0, 1, 1 the
		// lone first pin gets none.
		if (first && cw.e->ip == first->e->ip && cw.e->bus <= first->e->bus) {
			last = &cw;
			++members;
			continue;
		}
		/* a further bus ends the group; so does the next instance, whose
		 * pins start at bus 0 again */
		if (first && (cw.e->ip == first->e->ip || first->e->bus != 0)) {
			draw ();
		}
		first = last = &cw;
		members = 1;
	}
	// The last run has no successor to end it. If it is still bus 0, its instance has a single bus
	// and there is nothing to tell apart, so no bar is drawn.
	if (first && first->e->bus != 0) {
		draw ();
	}
}

bool
PluginPinWidget::darea_expose_event (GdkEventExpose* ev)
{
	Gtk::Allocation const a = _area.get_allocation ();
	// Done before anything is drawn, as the frame, the boxes and the pins all use the sizes set
	// here.
	if (!_layout_valid) {
		_area_width = a.get_width ();
		_area_height = a.get_height ();
		update_element_pos ();
		_layout_valid = true;
	}

	// The context is owned here and freed at the end, so a return added in between would leak it.
	cairo_t* cr = gdk_cairo_create (_area.get_window ()->gobj ());
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cairo_clip (cr);

	Gdk::Color const bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
	cairo_set_source_rgb (cr, bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cairo_rectangle (cr, 0, 0, a.get_width (), a.get_height ());
	cairo_fill (cr);

	rounded_rectangle (cr, _margin_x, _margin_y - _pin_size / 2, _inner_width, _area_height - 2 * _margin_y + _pin_size, 7);
	cairo_set_line_width (cr, 1.0);
	cairo_set_source_rgb (cr, 0.1, 0.1, 0.3);
	cairo_stroke_preserve (cr);
	cairo_set_source_rgb (cr, 0.3, 0.3, 0.3);
	cairo_fill (cr);

	// The insert may be gone by now; the snapshot is then still drawn, just without the insert's
	// name.
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	int tw, th;
	if (std::shared_ptr<Route> r = route ()) {
		/* the route's name reads upwards in the left margin */
		layout->set_width ((int) _area_height * PANGO_SCALE);
		layout->set_text (r->name ());
		layout->get_pixel_size (tw, th);
		cairo_save (cr);
		// The start is the lower end of the centred text: with a height of 200 and a text 80 long
		// it runs from 140 up to 60. The move comes before the rotation because it is meant in
		// unrotated coordinates.
		cairo_move_to (cr, (_margin_x - th) / 2, (_area_height + tw) / 2);
		cairo_rotate (cr, -M_PI / 2);
		cairo_set_source_rgb (cr, 1, 1, 1);
		pango_cairo_show_layout (cr, layout->gobj ());
		// The path is not part of the state that cairo_restore brings back, so what the text left
		// behind is cleared by hand.
		cairo_new_path (cr);
		cairo_restore (cr);
	}
	if (pi) {
		layout->set_width ((int) (_inner_width - 2 * _pin_size) * PANGO_SCALE);
		layout->set_text (pi->name ());
		layout->get_pixel_size (tw, th);
		cairo_move_to (cr, _margin_x + _inner_width - _pin_size / 2 - tw, _area_height - _margin_y - th);
		cairo_set_source_rgb (cr, 1, 1, 1);
		pango_cairo_show_layout (cr, layout->gobj ());
		cairo_new_path (cr);
	}

	// Both ports are looked up first, because get_io_ctrl aborts when one is missing.
	if (_midi_bypass && find_io_ctrl (Input, DataType::MIDI, 0) && find_io_ctrl (Output, DataType::MIDI, 0)) {
		draw_connection (cr, get_io_ctrl (Input, DataType::MIDI, 0), get_io_ctrl (Output, DataType::MIDI, 0), true);
	}

	/* a wire picked up is drawn following the pointer, not in its old place */
	auto moving = [this] (CtrlElem const& from, CtrlElem const& to) { return _dragging && _selected == from && _detached == to; };

	// The maps differ in direction. In the thru map the key is the output and the value the input
	// that feeds it; in an input map the key is the sink pin and the value the input; in an output
	// map the key is the source pin and the value the output.
	for (auto const& tm : _thru_map.mappings ()) {
		for (auto const& m : tm.second) {
			CtrlWidget const* in = find_io_ctrl (Input, tm.first, m.second);
			CtrlWidget const* out = find_io_ctrl (Output, tm.first, m.first);
			if (in && out && !moving (in->e, out->e)) {
				draw_connection (cr, *in, *out, true);
			}
		}
	}

	for (uint32_t k = 0; k < _instance_count; ++k) {
		// This centre has to follow the slot formula in update_element_pos, or the pins would no
		// longer sit on their boxes.
		double const cx = std::rint ((k + 0.5) * _inner_width / _instance_count) + _margin_x - 0.5;
		double const cy = std::rint (_area_height / 2);
		rounded_rectangle (cr, cx - _box_half_width, cy - _box_half_height, 2 * _box_half_width, 2 * _box_half_height, 7);
		cairo_set_source_rgb (cr, 0.5, 0.5, 0.5);
		cairo_fill (cr);

		Glib::RefPtr<Pango::Layout> title = Pango::Layout::create (get_pango_context ());
		title->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
		// Pango counts in units of PANGO_SCALE per pixel. The title may take 95 % of the box, and
		// a longer one is shortened in its middle.
		title->set_width ((int) std::trunc (1.9 * _box_half_width) * PANGO_SCALE);
		title->set_text (ZELT::string_compose (_("Instance #%1"), k + 1));
		title->get_pixel_size (tw, th);
		cairo_move_to (cr, cx - tw / 2.0, cy - th / 2.0);
		cairo_set_source_rgb (cr, 1, 1, 1);
		pango_cairo_show_layout (cr, title->gobj ());
		cairo_new_path (cr);

		for (auto const& tm : _input_maps[k].mappings ()) {
			for (auto const& m : tm.second) {
				CtrlWidget const* in = find_io_ctrl (Input, tm.first, m.second);
				CtrlWidget const* sink = find_io_ctrl (Sink, tm.first, m.first, k);
				if (in && sink && !moving (in->e, sink->e)) {
					draw_connection (cr, *in, *sink);
				}
			}
		}
		for (auto const& tm : _output_maps[k].mappings ()) {
			for (auto const& m : tm.second) {
				CtrlWidget const* src = find_io_ctrl (Source, tm.first, m.first, k);
				CtrlWidget const* out = find_io_ctrl (Output, tm.first, m.second);
				if (src && out && !moving (src->e, out->e)) {
					draw_connection (cr, *src, *out);
				}
			}
		}
	}

	// After the wires and boxes but before the pins, so that the bars cover wire ends and the pins
	// stay on top.
	draw_bus_groups (cr, Sink);
	draw_bus_groups (cr, Source);

	for (auto const& cw : _elements) {
		if (cw.e->type == Sink || cw.e->type == Source) {
			draw_plugin_pin (cr, cw);
		} else {
			draw_io_pin (cr, cw);
		}
	}

	if (_dragging) {
		if (CtrlWidget const* s = widget_of (_selected)) {
			double x, y;
			edge_coordinates (*s, x, y);
			bool const midi = s->e->dt == DataType::MIDI;
			// The wire is drawn from its Input or Source end even when the pointer holds that end,
			// so it curves as the finished connection would.
			if (s->e->type == Input || s->e->type == Source) {
				draw_connection (cr, x, _drag_x, y, _drag_y, midi, s->e->sc, false);
			} else {
				draw_connection (cr, _drag_x, x, _drag_y, y, midi, s->e->sc, false);
			}
		}
	}

	cairo_destroy (cr);
	return true;
}

/* ---- editing */

bool
PluginPinWidget::is_valid_pair (CtrlElem const& s, CtrlElem const& t)
{
	// MIDI never pairs with audio. Apart from that both directions are accepted, so a connection
	// can be started from either end.
	if (!s || !t || s->dt != t->dt) {
		return false;
	}
	switch (s->type) {
	case Input:
		return t->type == Sink || t->type == Output;
	case Sink:
		return t->type == Input;
	case Source:
		return t->type == Output;
	case Output:
		return t->type == Input || t->type == Source;
	}
	return false;
}

bool
PluginPinWidget::darea_motion_notify_event (GdkEventMotion* ev)
{
	bool changed = false;
	// Worked out anew on each motion. Where element boxes overlap, the later one in the list wins,
	// which is also the one painted on top.
	_hovered.reset ();
	for (auto& cw : _elements) {
		bool over = ev->x >= cw.x && ev->x <= cw.x + cw.w && ev->y >= cw.y && ev->y <= cw.y + cw.h;
		if (over && _dragging && _selected) {
			// During a drag just the elements that can take the wire count as hovered. The release
			// handler relies on this and does not check the pair again.
			over = is_valid_pair (_selected, cw.e);
		}
		if (over) {
			_hovered = cw.e;
		}
		if (over != cw.prelight) {
			cw.prelight = over;
			changed = true;
		}
	}
	if (_dragging) {
		// The wire's free end follows the pointer, so each motion needs a redraw even when no
		// highlight changes.
		_drag_x = ev->x;
		_drag_y = ev->y;
		_area.queue_draw ();
	} else if (changed) {
		_area.queue_draw ();
	}
	return true;
}

bool
PluginPinWidget::darea_button_press_event (GdkEventButton* ev)
{
	// GDK reports a double click as an extra event besides the single presses; it is left out here
	// so that the same press does not act twice.
	if (ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	// The press only selects; the release then disconnects if the pointer is still on the same
	// element.
	if (ev->button == 3) {
		_detached.reset ();
		if (_selected != _hovered) {
			_selected = _hovered;
			_area.queue_draw ();
		}
		_target.reset ();
		return true;
	}
	if (ev->button != 1) {
		return false;
	}
	_detached.reset ();
	// A press that finds no selection starts one and a drag at the same time. Whether it becomes a
	// drag or the first of two clicks is settled by the release. A press on empty ground clears
	// the selection.
	if (!_selected || !_hovered) {
		_selected = _hovered;
		_target.reset ();
		if (!_selected) {
			_area.queue_draw ();
			return true;
		}
		start_drag (_selected, ev->x, ev->y);
	} else if (_selected == _hovered) {
		_target.reset ();
		start_drag (_selected, ev->x, ev->y);
	} else if (is_valid_pair (_selected, _hovered)) {
		/* the second of two clicks: the release acts */
		_target = _hovered;
		_area.queue_draw ();
	} else {
		// The two elements cannot be connected, so the press counts as a new first click.
		_target.reset ();
		_selected = _hovered;
		start_drag (_selected, ev->x, ev->y);
	}
	return true;
}

void
PluginPinWidget::start_drag (CtrlElem const& e, double x, double y)
{
	// The calls pass _selected itself as e, so e changes as soon as _selected is assigned. That is
	// why _detached takes its value first and why the search below stops at its first hit.
	_detached.reset ();
	if (e->type == Sink) {
		bool valid = false;
		// Pressing on a wired end takes hold of the wire: with input 0 wired to sink 1, a press on
		// sink 1 makes input 0 the selection and sink 1 the detached end. The insert is not
		// touched before the drop.
		uint32_t const src = _input_maps[e->ip].get (e->dt, e->id, &valid);
		if (valid) {
			if (CtrlElem in = element_for (Input, e->dt, src)) {
				/* the wire is picked up at the pin */
				_detached = e;
				_selected = in;
			}
		}
	} else if (e->type == Output) {
		bool found = false;
		// An output may be fed by a pin of any instance, so all are searched; the thru map is
		// asked when none feeds it.
		for (uint32_t k = 0; k < _instance_count && !found; ++k) {
			bool valid = false;
			uint32_t const pin = _output_maps[k].get_src (e->dt, e->id, &valid);
			if (valid) {
				if (CtrlElem src = element_for (Source, e->dt, pin, k)) {
					_detached = e;
					_selected = src;
					found = true;
				}
			}
		}
		if (!found) {
			bool valid = false;
			uint32_t const in = _thru_map.get (e->dt, e->id, &valid);
			if (valid) {
				if (CtrlElem i = element_for (Input, e->dt, in)) {
					_detached = e;
					_selected = i;
				}
			}
		}
	}
	_dragging = true;
	_drag_x = x;
	_drag_y = y;
}

bool
PluginPinWidget::darea_button_release_event (GdkEventButton* ev)
{
	if (_dragging) {
		if (_selected && _detached && _hovered == _detached) {
			/* dropped where it was: nothing changes */
			_target.reset ();
			// Also the way a plain click on a wired pin ends. start_drag had put the wire's other
			// end in _selected; giving the pin back lets a second click, or a right click, refer
			// to it.
			_dragging = false;
			_detached.reset ();
			_selected = _hovered;
			_area.queue_draw ();
			return true;
		}
		if (_hovered && _hovered != _selected) {
			_target = _hovered;
		}
	}

	// For two clicks the target was set by the press, for a drag just above. In both cases the
	// pointer must still be on it at the release.
	if (ev->button == 1 && _target && _target == _hovered) {
		// Copies, because the handlers below can call plugin_reconfigured, which resets both
		// members.
		CtrlElem const s = _selected;
		CtrlElem const t = _target;
		if (_detached) {
			// Quiet, because a rebuild here would clear _dragging. The action that follows would
			// then take a drop on an already connected pair for a second click and part it.
			handle_disconnect (_detached, true);
		}
		if ((s->type == Input && t->type == Output) || (s->type == Output && t->type == Input)) {
			// The selection can be either end, so the arguments are put in the fixed order the
			// handlers expect.
			handle_thru_action (s->type == Output ? s : t, s->type == Input ? s : t);
		} else if ((s->type == Input && t->type == Sink) || (s->type == Sink && t->type == Input)) {
			handle_input_action (s->type == Sink ? s : t, s->type == Input ? s : t);
		} else if ((s->type == Source && t->type == Output) || (s->type == Output && t->type == Source)) {
			handle_output_action (s->type == Source ? s : t, s->type == Output ? s : t);
		}
		_selected.reset ();
	} else if (ev->button == 3 && _selected && _hovered == _selected) {
		handle_disconnect (_selected);
	} else if (ev->button == 3 && !_hovered) {
		// A right click on empty ground opens the reset menu.
		_reset_menu.popup (1, ev->time);
	}

	if (_dragging && _hovered != _selected) {
		/* a drag that ended nowhere */
		_selected.reset ();
	}
	_target.reset ();
	_dragging = false;
	_detached.reset ();
	_area.queue_draw ();
	return true;
}

void
PluginPinWidget::handle_input_action (CtrlElem const& sink, CtrlElem const& input)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return;
	}
	// Works on a fresh copy of the insert's map, not on the snapshot. A sink has one input while
	// an input may feed several sinks, so just this sink's entry is replaced and the input's other
	// wires stay.
	ChanMapping m = pi->input_map (sink->ip);
	bool valid = false;
	uint32_t const src = m.get (sink->dt, sink->id, &valid);
	_updates_suppressed = true;
	if (!valid) {
		m.set (sink->dt, sink->id, input->id);
		pi->set_input_map (sink->ip, m);
	} else if (src == input->id) {
		if (!_dragging) {
			/* a second click on a connected pair parts it */
			m.unset (sink->dt, sink->id);
			pi->set_input_map (sink->ip, m);
		}
	} else {
		m.unset (sink->dt, sink->id);
		m.set (sink->dt, sink->id, input->id);
		pi->set_input_map (sink->ip, m);
	}
	_updates_suppressed = false;
	// Dragging a wire from sink 1 to sink 2, when sink 2 already has the same input, leaves this
	// map alone. The quiet disconnect before it has parted sink 1, though, so the snapshot is read
	// again.
	if (valid && src == input->id && _dragging) {
		plugin_reconfigured ();
	}
}

void
PluginPinWidget::disconnect_other_outputs (uint32_t skip, DataType dt, uint32_t output)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	// Frees the output in the maps of the instances other than skip, so that one output is not fed
	// by two instances.
	for (uint32_t k = 0; pi && k < _instance_count; ++k) {
		if (k == skip) {
			continue;
		}
		ChanMapping m = pi->output_map (k);
		bool changed = false;
		// Several pins of an instance may lead to the same output, and get_src names one at a
		// time. Each round removes the pin it found, so the loop ends.
		for (;;) {
			bool valid = false;
			uint32_t const pin = m.get_src (dt, output, &valid);
			if (!valid) {
				break;
			}
			m.unset (dt, pin);
			changed = true;
		}
		if (changed) {
			pi->set_output_map (k, m);
		}
	}
}

void
PluginPinWidget::disconnect_other_thru (DataType dt, uint32_t output)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return;
	}
	ChanMapping t = pi->thru_map ();
	bool valid = false;
	// Called for valid alone: it tells whether the output has a thru entry.
	t.get (dt, output, &valid);
	if (valid) {
		t.unset (dt, output);
		pi->set_thru_map (t);
	}
}

void
PluginPinWidget::handle_output_action (CtrlElem const& source, CtrlElem const& output)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return;
	}
	ChanMapping m = pi->output_map (source->ip);
	bool valid = false;
	uint32_t const out = m.get (source->dt, source->id, &valid);
	_updates_suppressed = true;
	// An output is to have a single source, so its other feeds go first. If instance 1 pin 0 feeds
	// output 0 and instance 0 pin 1 is wired to it, instance 1 loses that entry, a thru entry for
	// output 0 is removed, and then instance 0 gets pin 1 to output 0.
	if (!valid || out != output->id) {
		disconnect_other_outputs (source->ip, output->dt, output->id);
		disconnect_other_thru (output->dt, output->id);
		m = pi->output_map (source->ip);
		if (valid) {
			m.unset (source->dt, source->id);
		}
		// disconnect_other_outputs skipped this instance, so its other pins on the same output are
		// parted here.
		for (;;) {
			bool other = false;
			uint32_t const pin = m.get_src (output->dt, output->id, &other);
			if (!other) {
				break;
			}
			m.unset (output->dt, pin);
		}
		m.set (source->dt, source->id, output->id);
		pi->set_output_map (source->ip, m);
	} else if (!_dragging) {
		m.unset (source->dt, source->id);
		pi->set_output_map (source->ip, m);
	}
	_updates_suppressed = false;
	// As with inputs, the wire's old end was parted quietly before, so the snapshot is renewed
	// although this map did not change.
	if (valid && out == output->id && _dragging) {
		plugin_reconfigured ();
	}
}

void
PluginPinWidget::handle_thru_action (CtrlElem const& output, CtrlElem const& input)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return;
	}
	ChanMapping t = pi->thru_map ();
	bool valid = false;
	uint32_t const in = t.get (output->dt, output->id, &valid);
	_updates_suppressed = true;
	if (!valid || in != input->id) {
		// UINT32_MAX matches no instance, so the output is freed in all of them.
		disconnect_other_outputs (UINT32_MAX, output->dt, output->id);
		disconnect_other_thru (output->dt, output->id);
		// Read again because the call above may have stored a changed thru map.
		t = pi->thru_map ();
		t.set (output->dt, output->id, input->id);
	} else if (!_dragging) {
		t.unset (output->dt, output->id);
	}
	// Also stored when a drag ended on a connected pair and t is as it was read.
	pi->set_thru_map (t);
	_updates_suppressed = false;
}

bool
PluginPinWidget::handle_disconnect (CtrlElem const& e, bool quiet)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	// Parts all connections of one element and returns whether there were any. With quiet the
	// caller takes care of the redraw.
	if (!pi || !e) {
		return false;
	}
	bool changed = false;
	_updates_suppressed = true;
	switch (e->type) {
	case Input: {
		// One input can feed several outputs and several pins in each instance, so the thru map
		// and the input maps are searched by value.
		ChanMapping t = pi->thru_map ();
		bool removed = false;
		for (uint32_t o = 0; o < _configured_out.get (e->dt); ++o) {
			bool valid = false;
			// The returned id counts only when valid is set. The && makes sure that get has filled
			// in valid before it is read.
			if (t.get (e->dt, o, &valid) == e->id && valid) {
				t.unset (e->dt, o);
				removed = true;
			}
		}
		if (removed) {
			pi->set_thru_map (t);
			changed = true;
		}
		for (uint32_t k = 0; k < _instance_count; ++k) {
			ChanMapping m = pi->input_map (k);
			bool any = false;
			// The limit is the pin total of both data types, which covers the ids of either; ids
			// beyond this type's pins just come back as not valid.
			for (uint32_t p = 0; p < _pins_in.n_total (); ++p) {
				bool valid = false;
				if (m.get (e->dt, p, &valid) == e->id && valid) {
					m.unset (e->dt, p);
					any = true;
				}
			}
			// The map is written back only after a change, so untouched instances get no needless
			// update.
			if (any) {
				pi->set_input_map (k, m);
				changed = true;
			}
		}
		break;
	}
	case Sink: {
		ChanMapping m = pi->input_map (e->ip);
		bool valid = false;
		m.get (e->dt, e->id, &valid);
		if (valid) {
			m.unset (e->dt, e->id);
			pi->set_input_map (e->ip, m);
			changed = true;
		}
		break;
	}
	case Source: {
		ChanMapping m = pi->output_map (e->ip);
		bool valid = false;
		m.get (e->dt, e->id, &valid);
		if (valid) {
			m.unset (e->dt, e->id);
			pi->set_output_map (e->ip, m);
			changed = true;
		}
		break;
	}
	case Output: {
		// The search by value again, this time over the source pins that lead to this output.
		for (uint32_t k = 0; k < _instance_count; ++k) {
			ChanMapping m = pi->output_map (k);
			bool any = false;
			for (uint32_t p = 0; p < _pins_out.n_total (); ++p) {
				bool valid = false;
				if (m.get (e->dt, p, &valid) == e->id && valid) {
					m.unset (e->dt, p);
					any = true;
				}
			}
			if (any) {
				pi->set_output_map (k, m);
				changed = true;
			}
		}
		// Here the output is the key of the thru map, so a single lookup is enough.
		ChanMapping t = pi->thru_map ();
		bool valid = false;
		t.get (e->dt, e->id, &valid);
		if (valid) {
			t.unset (e->dt, e->id);
			pi->set_thru_map (t);
			changed = true;
		}
		break;
	}
	}
	// Lowered before the rebuild, which would otherwise return at once.
	_updates_suppressed = false;
	if (changed && !quiet) {
		plugin_reconfigured ();
	}
	return changed;
}

void
PluginPinWidget::reset_mapping ()
{
	if (std::shared_ptr<PluginInsert> pi = _pi.lock ()) {
		pi->reset_map (true);
	}
}

void
PluginPinWidget::clear_mapping (ClearMode mode)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return;
	}
	// Asks the insert for the number of instances instead of using the snapshot's count.
	for (uint32_t k = 0; k < pi->get_count (); ++k) {
		if (mode & ClearInputs) {
			pi->set_input_map (k, ChanMapping ());
		}
		if (mode & ClearOutputs) {
			pi->set_output_map (k, ChanMapping ());
		}
	}
	// Clearing just the inputs or just the outputs leaves the thru connections in place.
	if (mode == ClearAll) {
		pi->set_thru_map (ChanMapping ());
	}
}
