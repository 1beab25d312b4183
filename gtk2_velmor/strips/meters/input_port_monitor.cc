/*
 * Draws the live input of one port: a level bar and a scrolling five-second waveform for audio, or
 * channel cells and a list of recent messages for MIDI. InputPortMonitor builds the pair that fits
 * its data type and leaves the other pointers null; its update overloads pass data on only to a
 * part that exists. The scope and the MIDI parts store what they get and queue a redraw, and their
 * render methods paint from that state. The scope uses two surfaces: an image that update fills as
 * a ring, and a copy that render brings up to date and scrolls.
 */
#include "strips/meters/input_port_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "velmor/control/automation_types.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "widgets/fastmeter.h"
#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "config/ui_config.h"

using namespace VELMOR;
using VelmorWidgets::FastMeter;

namespace {

/* the length of the bar and of the history's time axis, in pixels */
int
monitor_length ()
{
	// Grows with the UI scale but stays at 200 or more: scale 1.5 gives 300, scale 0.5 still 200.
	return std::max ((int) rint (200.f * UIConfiguration::instance ().get_ui_scale ()), 200);
}

/* the show-all of the parent leaves a part hidden the options switch off */
void
show_or_hold (Gtk::Widget& w, bool show)
{
	if (show) {
		w.show ();
	} else {
		w.set_no_show_all (true);
	}
}

} // namespace

/* ---- the monitor */

InputPortMonitor::InputPortMonitor (DataType dt, int64_t sample_rate, Orientation o)
	: _box (nullptr)
	, _bin (0.5, 0.5, 1, 1)
	, _dt (dt)
	, _audio_meter (nullptr)
	, _input_scope (nullptr)
	, _event_meter (nullptr)
	, _event_monitor (nullptr)
	, _orientation (o)
{
	if (o == Horizontal) {
		_box = new Gtk::VBox (false, 0);
	} else {
		_box = new Gtk::HBox (false, 0);
	}

	UIConfiguration& ui (UIConfiguration::instance ());
	if (_dt == DataType::MIDI) {
		_event_meter = new EventMeter (o);
		_event_monitor = new EventMonitor (o);
		_event_meter->show ();
		show_or_hold (*_event_monitor, ui.get_input_meter_scopes ());
		VelmorWidgets::set_tooltip (*_event_meter, _("Highlight incoming MIDI data per MIDI channel"));
		VelmorWidgets::set_tooltip (*_event_monitor, _("Display most recently received MIDI messages"));
		_box->pack_start (*_event_meter, false, false, 0);
		_box->pack_start (*_event_monitor, true, false, 1);
	} else if (_dt == DataType::AUDIO) {
		setup_audio_meter ();
		_input_scope = new InputScope (sample_rate, monitor_length (), 25, o);
		show_or_hold (*_input_scope, ui.get_input_meter_scopes ());
		VelmorWidgets::set_tooltip (*_input_scope, _("5 second history waveform"));
		// _bin holds the bar's place in the box, so setup_audio_meter can swap the bar without
		// disturbing the packing order.
		_box->pack_start (_bin, false, false, 0);
		_box->pack_start (*_input_scope, true, true, 1);
		// Connected for audio only: the MIDI parts look their colours up on every render.
		_param_connection = ui.ParameterChanged.connect (sigc::mem_fun (*this, &InputPortMonitor::parameter_changed));
		_color_connection = ui.ColorsChanged.connect (sigc::mem_fun (*this, &InputPortMonitor::color_handler));
	}

	add (*_box);
	_box->show ();
}

InputPortMonitor::~InputPortMonitor ()
{
	_param_connection.disconnect ();
	_color_connection.disconnect ();
	if (_box) {
		// The parts and the box are not managed by GTK, so they are deleted by hand: the box
		// leaves this container, its children go, then the box itself.
		remove ();
	}
	delete _audio_meter;
	delete _input_scope;
	delete _event_meter;
	delete _event_monitor;
	delete _box;
}

// Replaces the whole bar, because colours, stops and LED style are constructor arguments; the hold
// count alone can be changed in place. The old bar leaves _bin before it is deleted, and on the
// first call there is none to remove or delete.
void
InputPortMonitor::setup_audio_meter ()
{
	_bin.remove ();
	delete _audio_meter;

	UIConfiguration& ui (UIConfiguration::instance ());
	// The stops lie on the log0 curve times 1.15: log0 (-18) is 22 * 2.5 = 55, and 55 * 1.15 =
	// 63.25. In the same way 48.3, 57.5 and 71.875 match -24, -20 and -15 dB, and the three fixed
	// stops below match -9, -3 and 0 dB. A change to log0 has to be carried over to these numbers.
	float stop0;
	switch ((int) ui.get_meter_line_up_level ()) {
		case 0: stop0 = 48.3f; break;
		case 1: stop0 = 57.5f; break;
		case 3: stop0 = 71.875f; break;
		default: stop0 = 63.25f; break;
	}
	_audio_meter = new FastMeter ((long) floorf (ui.get_meter_hold ()), 18,
	                              _orientation == Vertical ? FastMeter::Vertical : FastMeter::Horizontal,
	                              monitor_length (),
	                              ui.color ("meter color0"), ui.color ("meter color1"), ui.color ("meter color2"), ui.color ("meter color3"),
	                              ui.color ("meter color4"), ui.color ("meter color5"), ui.color ("meter color6"), ui.color ("meter color7"),
	                              ui.color ("meter color8"), ui.color ("meter color9"),
	                              ui.color ("meter background bottom"), ui.color ("meter background top"),
	                              0x991122ff, 0x551111ff,
	                              stop0, 89.125f, 106.375f, 115.f,
	                              ui.get_meter_style_led () ? 3 : 1);
	_bin.add (*_audio_meter);
	_bin.show ();
	_audio_meter->show ();
}

void
InputPortMonitor::parameter_changed (std::string const& key)
{
	if (_input_scope) {
		_input_scope->parameter_changed (key);
	}
	if (!_audio_meter) {
		return;
	}
	if (key == "meter-hold") {
		_audio_meter->set_hold_count ((long) floorf (UIConfiguration::instance ().get_meter_hold ()));
	} else if (key == "meter-style-led" || key == "meter-line-up-level") {
		setup_audio_meter ();
	}
}

void
InputPortMonitor::color_handler ()
{
	if (_audio_meter) {
		setup_audio_meter ();
	}
}

// Maps dB to 0..100 by straight pieces that meet at their ends: at -20 dB both (v + 45) * 2 and (v
// + 40) * 2.5 give 50. Each slope is steeper than the one below it, so loud levels get more of the
// bar. Changing one piece means adjusting its neighbours, or the bar jumps at the joint.
float
InputPortMonitor::log0 (float v)
{
	if (v < -70.f) return 0.f;
	if (v < -60.f) return (v + 70.f) * .25f;
	if (v < -50.f) return (v + 65.f) * .5f;
	if (v < -40.f) return (v + 60.f) * .75f;
	if (v < -30.f) return (v + 50.f) * 1.5f;
	if (v < -20.f) return (v + 45.f) * 2.0f;
	if (v < 0.f) return (v + 40.f) * 2.5f;
	return 100.f;
}

// Level and peak come in dB and go to the bar as 0..1: -20 gives 0.5.
void
InputPortMonitor::update (float l, float p)
{
	if (_audio_meter) {
		_audio_meter->set (log0 (l) / 100.f, log0 (p) / 100.f);
	}
}

void
InputPortMonitor::update (CircularSampleBuffer& csb)
{
	if (_input_scope) {
		_input_scope->update (csb);
	}
}

void
InputPortMonitor::update (float const* v)
{
	if (_event_meter) {
		_event_meter->update (v);
	}
}

void
InputPortMonitor::update (CircularEventBuffer& ceb)
{
	if (_event_monitor) {
		_event_monitor->update (ceb);
	}
}

void
InputPortMonitor::clear ()
{
	if (_audio_meter) {
		_audio_meter->clear ();
	}
	if (_input_scope) {
		_input_scope->clear ();
	}
	if (_event_meter) {
		_event_meter->clear ();
	}
	if (_event_monitor) {
		_event_monitor->clear ();
	}
}

/* ---- the waveform history */

InputPortMonitor::InputScope::InputScope (int64_t rate, int l, int h, Orientation o)
	: _pos (0)
	, _rate (rate)
	, _length (l)
	, _height (h)
	, _orientation (o)
	, _clip_level (1.f)
	, _show_clip (true)
	, _logscale (false)
	, _unsent (0)
{
	_surface = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, l, h);
	use_image_surface (false);
	parameter_changed ("waveform-clip-level");
	parameter_changed ("show-waveform-clipping");
	parameter_changed ("waveform-scale");
	UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &InputScope::dpi_reset));
}

void
InputPortMonitor::InputScope::dpi_reset ()
{
	if (get_realized ()) {
		queue_resize ();
	}
}

// Affects only columns drawn from now on, as those already in _surface are not painted again.
void
InputPortMonitor::InputScope::parameter_changed (std::string const& key)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	if (key == "waveform-clip-level") {
		double const db = ui.get_waveform_clip_level ();
		// From dB to the linear amplitude that update compares samples with: -6 dB gives about
		// 0.5.
		_clip_level = db <= -318.8 ? 0.f : (float) pow (10.0, db / 20.0);
	} else if (key == "show-waveform-clipping") {
		_show_clip = ui.get_show_waveform_clipping ();
	} else if (key == "waveform-scale") {
		_logscale = (int) ui.get_waveform_scale () == 1;
	}
}

void
InputPortMonitor::InputScope::on_size_request (Gtk::Requisition* req)
{
	if (_orientation == Horizontal) {
		req->width = 2 + _length;
		req->height = 2 + _height;
	} else {
		req->width = 2 + _height;
		req->height = 2 + _length;
	}
}

void
InputPortMonitor::InputScope::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	if (a.get_width () != _surface->get_width () + 2 || a.get_height () != _surface->get_height () + 2) {
		// The inner size stays at 1 or more, as samples_per_step divides by it. Dropping _shown
		// makes send_unsent create a copy of the new size.
		_surface = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, a.get_width () - 2), std::max (1, a.get_height () - 2));
		_shown.clear ();
	}
}

// Samples per column, chosen so that the time axis spans 5 seconds: at 48000 Hz and 200 pixels,
// 240000 / 200 = 1200.
int
InputPortMonitor::InputScope::samples_per_step () const
{
	int const a = _orientation == Horizontal ? _surface->get_width () : _surface->get_height ();
	return (int) floor (_rate * 5.0 / a);
}

// Turns a linear sample into a signed height on a 192 dB range: 1 stays 1, while 0.5, about -6 dB,
// becomes about 0.77. The sign is put back at the end, so both halves of the waveform are bent
// alike.
float
InputPortMonitor::InputScope::log_meter (float v)
{
	/* a cheap logarithm from the float's bits: the scope needs shape, not
	 * precision */
	float const av = fabsf (v);
	if (av == 0.f) {
		return 0.f;
	}
	uint32_t bits;
	memcpy (&bits, &av, sizeof (bits));
	// The exponent less 128, plus the polynomial's 1..2 for a mantissa of 1..2, makes the
	// logarithm: -1 + 1 = 0 for 1.0, and -2 + 1 = -1 for 0.5.
	float log2 = (float) (int) (((bits >> 23) & 255) - 128);
	bits &= ~(255u << 23);
	bits += 127u << 23;
	float m;
	memcpy (&m, &bits, sizeof (m));
	log2 += ((-1.f / 3.f) * m + 2.f) * m - 2.f / 3.f;
	float const db = 6.037736f * log2;
	// Needed before the power: a negative base raised to 8 would come out positive and grow again.
	if (db < -192.f) {
		return 0.f;
	}
	float const g = powf ((db + 192.f) / 192.f, 8.f);
	return v < 0 ? -g : g;
}

// Writes one column into the ring for each successful read. In the horizontal scope _pos is the
// next column to write, thus the oldest; in the vertical one it steps down before drawing, so it
// is the row written last. send_unsent and render depend on this difference.
void
InputPortMonitor::InputScope::update (CircularSampleBuffer& csb)
{
	int const w = _surface->get_width ();
	int const h = _surface->get_height ();
	int const a = _orientation == Horizontal ? w : h;
	int const b = _orientation == Horizontal ? h : w;
	int const spp = samples_per_step ();
	if (spp < 1) {
		return;
	}

	UIConfiguration& ui (UIConfiguration::instance ());
	Zedor2ezu::Color const clip_color = ui.color ("clipped waveform");
	Zedor2ezu::Color const fill_color = ui.color ("waveform fill");
	float const hb = b / 2.f;

	Cairo::RefPtr<Cairo::Context> cr;
	float mn, mx;
	while (csb.read (mn, mx, spp)) {
		if (!cr) {
			cr = Cairo::Context::create (_surface);
			cr->set_line_width (1);
		}
		// Transparent black with the source operator erases the old column; with the over operator
		// it would stay visible beneath the new one.
		cr->set_operator (Cairo::OPERATOR_SOURCE);
		cr->set_source_rgba (0, 0, 0, 0);
		if (_orientation == Horizontal) {
			cr->rectangle (_pos, 0, 1, h);
		} else {
			_pos = (_pos == 0 ? a : _pos) - 1;
			cr->rectangle (0, _pos, w, 1);
		}
		cr->fill ();
		cr->set_operator (Cairo::OPERATOR_OVER);

		// Tested before log_meter bends the values, because _clip_level is a linear amplitude.
		if (_show_clip && (mx >= _clip_level || -mn >= _clip_level)) {
			Zedor2ezu::set_source_rgba (cr, clip_color);
		} else {
			Zedor2ezu::set_source_rgba (cr, fill_color);
		}
		if (_logscale) {
			mx = log_meter (mx);
			mn = log_meter (mn);
		}
		if (_orientation == Horizontal) {
			// The half pixel centres the line on its column, so it covers exactly one. With b = 25
			// and mx = 0.5, y is 12.5 - 6.25 = 6.25. Where mn equals mx the line has no length and
			// draws nothing; the zero line from render shows there instead.
			cr->move_to (_pos + .5, hb - hb * mx);
			cr->line_to (_pos + .5, hb - hb * mn);
			cr->stroke ();
			if (++_pos >= a) {
				_pos = 0;
			}
		} else {
			cr->move_to (hb + hb * mn, _pos + .5);
			cr->line_to (hb + hb * mx, _pos + .5);
			cr->stroke ();
		}
		_unsent = std::min (a, _unsent + 1);
	}
	if (cr) {
		_surface->flush ();
		queue_draw ();
	}
}

void
InputPortMonitor::InputScope::clear ()
{
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_surface);
	cr->set_operator (Cairo::OPERATOR_SOURCE);
	cr->set_source_rgba (0, 0, 0, 0);
	cr->paint ();
	_surface->flush ();
	_pos = 0;
	// With _shown gone, the next render copies the whole emptied image, whatever _unsent says.
	_shown.clear ();
	queue_draw ();
}

// Copies the columns written since the last render from the image to _shown, a surface compatible
// with the drawing target. It is created here because a target to match is at hand only while
// rendering, and a new one needs the full length copied.
void
InputPortMonitor::InputScope::send_unsent (Cairo::RefPtr<Cairo::Context> const& target)
{
	int const w = _surface->get_width ();
	int const h = _surface->get_height ();
	int const a = _orientation == Horizontal ? w : h;
	if (!_shown) {
		_shown = Cairo::RefPtr<Cairo::Surface> (
		        new Cairo::Surface (cairo_surface_create_similar (target->get_target ()->cobj (), CAIRO_CONTENT_COLOR_ALPHA, w, h), true));
		_unsent = a;
	}
	if (_unsent <= 0) {
		return;
	}
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_shown);
	cr->set_operator (Cairo::OPERATOR_SOURCE);
	/* the columns written last: before the write position across, after
	 * it along the other way (up to two runs where they wrap) */
	int const n = std::min (a, _unsent);
	int const first = _orientation == Horizontal ? _pos - n : _pos;
	auto run = [&] (int from, int len) {
		if (len <= 0) {
			return;
		}
		if (_orientation == Horizontal) {
			cr->rectangle (from, 0, len, h);
		} else {
			cr->rectangle (0, from, w, len);
		}
	};
	// Horizontal with a = 200, _pos = 3 and n = 5: first is -2, so the runs are 198..199 and 0..2.
	// Vertical with _pos = 198 gets the same two runs from the next branch.
	if (first < 0) {
		run (a + first, -first);
		run (0, _pos);
	} else if (first + n > a) {
		run (first, a - first);
		run (0, first + n - a);
	} else {
		run (first, n);
	}
	cr->clip ();
	cr->set_source (_surface, 0, 0);
	cr->paint ();
	_unsent = 0;
}

void
InputPortMonitor::InputScope::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r)
{
	cr->rectangle (r->x, r->y, r->width, r->height);
	cr->clip ();
	cr->set_operator (Cairo::OPERATOR_OVER);

	int const w = _surface->get_width ();
	int const h = _surface->get_height ();
	send_unsent (cr);
	cr->save ();
	cr->translate (1, 1);
	cr->rectangle (0, 0, w, h);
	cr->clip ();
	if (_orientation == Horizontal) {
		// Unrolls the ring with two paints that complement each other, as a surface is transparent
		// outside its bounds. With w = 200 and _pos = 50, columns 50..199 land at 0..149 and
		// columns 0..49 at 150..199, the newest at the right edge. In the vertical scope the
		// newest row, _pos, lands at the top.
		cr->set_source (_shown, -_pos, 0);
		cr->paint ();
		cr->set_source (_shown, w - _pos, 0);
		cr->paint ();
	} else {
		cr->set_source (_shown, 0, -_pos);
		cr->paint ();
		cr->set_source (_shown, 0, h - _pos);
		cr->paint ();
	}
	cr->set_line_width (1);
	Zedor2ezu::set_source_rgb_a (cr, UIConfiguration::instance ().color ("zero line"), .7);
	if (_orientation == Horizontal) {
		cr->move_to (0, h * .5);
		cr->line_to (w, h * .5);
	} else {
		cr->move_to (w * .5, 0);
		cr->line_to (w * .5, h);
	}
	cr->stroke ();
	cr->restore ();

	// Half of the 2 pixel stroke falls outside the widget; the other half fills the one-pixel
	// margin that the translation left free. It has to follow restore, because the inner clip
	// would cut it off.
	cr->set_line_width (2);
	Zedor2ezu::rounded_rectangle (cr, 0, 0, get_width (), get_height (), UIConfiguration::instance ().get_boxy_buttons () ? 0 : 2);
	cr->set_source_rgba (0, 0, 0, 1);
	cr->stroke ();
}

/* ---- the MIDI channel activity */

InputPortMonitor::EventMeter::EventMeter (Orientation o)
	: _cell_width (0)
	, _cell_height (0)
	, _orientation (o)
{
	_layout = Pango::Layout::create (get_pango_context ());
	std::fill (_chn, _chn + 17, 0.f);
	UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &EventMeter::dpi_reset));
	dpi_reset ();
}

void
InputPortMonitor::EventMeter::dpi_reset ()
{
	_layout->set_font_description (UIConfiguration::instance ().get_small_monospace_font ());
	_layout->set_text ("Cy5");
	_layout->get_pixel_size (_cell_width, _cell_height);
	_cell_width += 2;
	_cell_height += 2;
	if (get_realized ()) {
		queue_resize ();
	}
}

void
InputPortMonitor::EventMeter::on_size_request (Gtk::Requisition* req)
{
	if (_orientation == Horizontal) {
		req->width = 17 * _cell_height + 4;
		req->height = _cell_width + 2;
	} else {
		req->width = _cell_width + 2;
		req->height = 17 * _cell_height + 4;
	}
}

void
InputPortMonitor::EventMeter::update (float const* v)
{
	// v must point to 17 values, one for each of 16 channels and one for the system cell;
	// unchanged values cause no redraw.
	if (std::equal (v, v + 17, _chn)) {
		return;
	}
	std::copy (v, v + 17, _chn);
	queue_draw ();
}

void
InputPortMonitor::EventMeter::clear ()
{
	std::fill (_chn, _chn + 17, 0.f);
	queue_draw ();
}

void
InputPortMonitor::EventMeter::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r)
{
	cr->rectangle (r->x, r->y, r->width, r->height);
	cr->clip ();

	UIConfiguration& ui (UIConfiguration::instance ());
	double br, bg, bb, ba, fr, fg, fb, fa;
	Zedor2ezu::color_to_rgba (ui.color ("meter bar"), br, bg, bb, ba);
	Zedor2ezu::color_to_rgba (ui.color ("midi meter 56"), fr, fg, fb, fa);
	Zedor2ezu::Color const border = ui.color ("border color");
	Zedor2ezu::Color const text = ui.color ("neutral:foreground2");
	double const radius = ui.get_boxy_buttons () ? 0 : 2;

	cr->set_operator (Cairo::OPERATOR_OVER);
	cr->set_line_width (1);
	for (int i = 0; i < 17; ++i) {
		double const b = _cell_height * i + 1.5;
		if (_orientation == Horizontal) {
			Zedor2ezu::rounded_rectangle (cr, b, 0.5, _cell_height, _cell_width, radius);
		} else {
			Zedor2ezu::rounded_rectangle (cr, 0.5, b, _cell_width, _cell_height, radius);
		}
		float const v = _chn[i];
		cr->set_source_rgba (br + (fr - br) * v, bg + (fg - bg) * v, bb + (fb - bb) * v, 0.9);
		cr->fill_preserve ();
		Zedor2ezu::set_source_rgba (cr, border);
		cr->stroke ();

		char label[8];
		if (i < 16) {
			snprintf (label, sizeof (label), "%d", i + 1);
		} else {
			snprintf (label, sizeof (label), "SyS");
		}
		_layout->set_text (label);
		int lw, lh;
		_layout->get_pixel_size (lw, lh);
		Zedor2ezu::set_source_rgba (cr, text);
		if (_orientation == Horizontal) {
			cr->save ();
			// The turned text runs upwards, so it starts at its lower end: a cell of 26 and a text
			// of 20 give 0.5 + 23, leaving 3 on either side. The position is set before the
			// rotation, in unturned coordinates.
			cr->move_to (b + (_cell_height - lh) * .5, 0.5 + (_cell_width + lw) * .5);
			cr->rotate (M_PI * -.5);
			_layout->show_in_cairo_context (cr);
			cr->restore ();
		} else {
			cr->move_to (0.5 + (_cell_width - lw) * .5, b + (_cell_height - lh - 2) * .5);
			_layout->show_in_cairo_context (cr);
		}
	}
}

/* ---- the recent MIDI messages */

InputPortMonitor::EventMonitor::EventMonitor (Orientation o)
	: _cell_width (0)
	, _line_height (0)
	, _orientation (o)
{
	_layout = Pango::Layout::create (get_pango_context ());
	UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &EventMonitor::dpi_reset));
	dpi_reset ();
}

void
InputPortMonitor::EventMonitor::dpi_reset ()
{
	_layout->set_font_description (UIConfiguration::instance ().get_small_monospace_font ());
	_layout->set_text ("OffC#-1");
	_layout->get_pixel_size (_cell_width, _line_height);
	_cell_width += 2;
	_line_height += 2;
	if (get_realized ()) {
		queue_resize ();
	}
}

void
InputPortMonitor::EventMonitor::on_size_request (Gtk::Requisition* req)
{
	if (_orientation == Horizontal) {
		req->width = monitor_length ();
		req->height = _line_height;
	} else {
		req->width = _cell_width;
		req->height = 8 * _line_height;
	}
}

void
InputPortMonitor::EventMonitor::update (CircularEventBuffer& ceb)
{
	if (ceb.read (_l)) {
		queue_draw ();
	}
}

void
InputPortMonitor::EventMonitor::clear ()
{
	_l.clear ();
	queue_draw ();
}

// Picks the format by the high half of the status byte, so a message's channel is not shown. The
// formats come to seven characters, given note names of at most four, the same length as the
// sample text that dpi_reset measures; a longer format would outgrow the vertical cell.
std::string
InputPortMonitor::EventMonitor::message_text (CircularEventBuffer::Event const& e)
{
	uint8_t const s = e.data[0];
	uint8_t const d1 = e.data[1];
	uint8_t const d2 = e.data[2];
	char buf[32];
	switch (s & 0xf0) {
		case 0x80:
			snprintf (buf, sizeof (buf), "Off%4s", ParameterDescriptor::midi_note_name (d1, true).c_str ());
			break;
		case 0x90:
			snprintf (buf, sizeof (buf), "On %4s", ParameterDescriptor::midi_note_name (d1, true).c_str ());
			break;
		case 0xa0:
			snprintf (buf, sizeof (buf), "KP %4s", ParameterDescriptor::midi_note_name (d1, true).c_str ());
			break;
		case 0xb0:
			snprintf (buf, sizeof (buf), "CC%02x %02x", d1, d2);
			break;
		case 0xc0:
			snprintf (buf, sizeof (buf), "PC %3d ", d1);
			break;
		case 0xd0:
			snprintf (buf, sizeof (buf), "CP %02x  ", d1);
			break;
		case 0xe0:
			// Joins two 7-bit halves, the low one first: d1 = 0 and d2 = 64 give 8192, the centre,
			// shown as 2000.
			snprintf (buf, sizeof (buf), "PB %04x", d2 * 128 + d1);
			break;
		case 0xf0:
			snprintf (buf, sizeof (buf), " SysEx ");
			break;
		default:
			/* a data byte where a status belongs: the message is not
			 * readable, so it is shown as what it is, its raw bytes */
			snprintf (buf, sizeof (buf), "?%02x%02x%02x", s, d1, d2);
			break;
	}
	return buf;
}

// Walks _l from its front and hands f each text with its place, where x is the right edge and y
// the top. render and shown both go through here, so shown lists the messages that render draws.
template <typename F>
void
InputPortMonitor::EventMonitor::layout_messages (F f) const
{
	int const ww = const_cast<EventMonitor*> (this)->get_width ();
	int const wh = const_cast<EventMonitor*> (this)->get_height ();
	int x = ww - 12;
	int y = 2;
	for (CircularEventBuffer::Event const& e : _l) {
		// A first byte of zero is taken as the end of the list; later entries are not looked at.
		if (e.data[0] == 0) {
			break;
		}
		std::string const t = message_text (e);
		_layout->set_text (t);
		int tw, th;
		_layout->get_pixel_size (tw, th);
		if (_orientation == Horizontal) {
			f (t, x, y, tw, th);
			x -= tw + 12;
			// Stops when another text of this width would not fit. With a widget of 200 and texts
			// of 49, x goes 188, 127, 66 and then 5, so three are laid out. The test follows f, so
			// the first message is placed however small the widget is.
			if (x < tw) {
				break;
			}
		} else {
			f (t, x, y, tw, th);
			y += _line_height;
			if (y + th >= wh) {
				break;
			}
		}
	}
}

std::vector<std::string>
InputPortMonitor::EventMonitor::shown () const
{
	std::vector<std::string> out;
	layout_messages ([&out] (std::string const& t, int, int, int, int) { out.push_back (t); });
	return out;
}

void
InputPortMonitor::EventMonitor::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r)
{
	if (_l.empty ()) {
		return;
	}
	cr->rectangle (r->x, r->y, r->width, r->height);
	cr->clip ();

	UIConfiguration& ui (UIConfiguration::instance ());
	Zedor2ezu::Color const bg = ui.color ("widget:bg");
	Zedor2ezu::Color const fg = ui.color ("neutral:foreground2");
	double const lh = _line_height;

	layout_messages ([&] (std::string const& t, int x, int y, int tw, int th) {
		_layout->set_text (t);
		Zedor2ezu::set_source_rgb_a (cr, bg, .7);
		if (_orientation == Horizontal) {
			Zedor2ezu::rounded_rectangle (cr, x - tw - 1, 1, tw + 2, lh - 3, lh / 4);
			cr->fill ();
			Zedor2ezu::set_source_rgba (cr, fg);
			// The fill uses up the path and its current point, so the text position is set after
			// it.
			cr->move_to (x - tw, (lh - th) * .5);
		} else {
			Zedor2ezu::rounded_rectangle (cr, 1, y + 1, _cell_width, lh - 3, lh / 4);
			cr->fill ();
			Zedor2ezu::set_source_rgba (cr, fg);
			cr->move_to ((_cell_width - tw) * .5, y);
		}
		_layout->show_in_cairo_context (cr);
	});
}
