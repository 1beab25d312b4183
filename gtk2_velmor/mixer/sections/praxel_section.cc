#include "mixer/sections/praxel_section.h"

#include <cmath>

#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include "velmor/control/automation_control.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

void
set_source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha)
{
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (c, r, g, b, a);
	cr->set_source_rgba (r, g, b, alpha);
}

} // namespace

void
PraxelSection::paint_texture (Cairo::RefPtr<Cairo::Context> const& cr, Glib::RefPtr<Gdk::Pixbuf> const& pb, double x, double y, double alpha)
{
	if (!pb) {
		return;
	}
	Gdk::Cairo::set_source_pixbuf (cr, pb, x, y);
	Cairo::RefPtr<Cairo::SurfacePattern> p = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic (cr->get_source ());
	if (p) {
		p->set_extend (Cairo::EXTEND_REPEAT);
	}
	cr->paint_with_alpha (alpha);
}

PraxelSection::PraxelSection (VelmorCanvas::Item* parent, int number, Processor::ChannelStripType view, std::string const& title)
	: PraxelStrip (parent)
	, _in_mixer (false)
	, _view (view)
	, _title (title)
	, _expand (0)
	, _tiny (0)
	, _mapped (false)
{
	_strip_section = number;
}

PraxelSection::~PraxelSection ()
{
	_meter_connection.disconnect ();
}

void
PraxelSection::start_meter_timer ()
{
	_meter_timer = true;
	pause_meter_where_unseen ();
}

void
PraxelSection::pause_meter_where_unseen ()
{
	/* Nobody sees the meters of a section that is not on the screen (a
	 * hidden mixer's 128 strips would poll theirs 25 times a second): every
	 * section's poll leaves the timer while its canvas is unmapped or its
	 * page hidden, and joins it again once seen. A collapsed dynamics
	 * section leaves it too. */
	if (!_meter_timer) {
		return;
	}
	const bool run = _mapped && _on_screen && !(meter_pauses () && collapsed ());
	if (run && !_meter_connection.connected ()) {
		_meter_connection = Timers::super_rapid_connect ([this] () { meter (); });
	} else if (!run && _meter_connection.connected ()) {
		_meter_connection.disconnect ();
	}
}

void
PraxelSection::set_on_screen (bool yn)
{
	_on_screen = yn;
	pause_meter_where_unseen ();
}

void
PraxelSection::set_mapped (bool yn)
{
	_mapped = yn;
	pause_meter_where_unseen ();
}

bool
PraxelSection::is_master () const
{
	return _route && _route->is_master ();
}

int
PraxelSection::bus_number () const
{
	return _route ? (int) _route->praxel_bus_number () : 0;
}

bool
PraxelSection::collapsed () const
{
	if (!_route || _view == Processor::NotChannelStrip || !binds_route ()) {
		return false;
	}
	return _route->view_collapsed (_view);
}

void
PraxelSection::make_collapse_toggles (bool tiny)
{
	_expand = add (new PraxelExpandToggle (this));
	_expand->signal_expand.connect ([this] (bool all) { collapse (_expand->expanded, all); });
	if (tiny) {
		/* kept out of the widget list: only the collapsed look shows it */
		_tiny = new PraxelTinyToggle (this);
	}
}

void
PraxelSection::set_strip_route (std::shared_ptr<Route> r, bool in_mixer)
{
	_in_mixer = in_mixer;
	_collapse_connection.disconnect ();
	PraxelStrip::set_strip_route (r, in_mixer);
	if (_tiny) {
		_tiny->clear_connections ();
		_tiny->_strip_type = _strip_type;
		_tiny->_strip_section = _strip_section;
	}
	if (!r) {
		end_visual_change ();
		return;
	}
	if (binds_route ()) {
		/* a style switch replaces the strip's processors: bind again */
		r->ChannelStripChanged.connect (_route_connections, _invalidation, [this] () { set_strip_route (_route, _in_mixer); }, gui_loop ());
	}
	bind_widgets ();
	follow_collapse ();
	pause_meter_where_unseen ();
	end_visual_change ();
}

void
PraxelSection::follow_collapse ()
{
	_collapse_connection.disconnect ();
	/* a section that binds nothing on its route has nothing to fold: no
	 * chevron, and the route's fold state is not followed */
	if (!_route || !_fat || !_expand || _view == Processor::NotChannelStrip || !binds_route ()) {
		if (_collapsed) {
			/* folded for the route bound before: the canvas takes its
			 * width back */
			_collapsed = false;
			CollapseChanged ();
		}
		return;
	}
	_expand->show ();
	_route->CollapseViewChanged.connect (_collapse_connection, _invalidation, [this] (Processor::ChannelStripType t) { collapse_change (t, false); }, gui_loop ());
	if (_tiny && in_switch_id () >= 0) {
		_tiny->set_controllable (_route, _route->strip_control (in_switch_id (), 0));
	}
	collapse_change (_view, true);
}

void
PraxelSection::collapse (bool yes, bool all)
{
	if (!_route || _view == Processor::NotChannelStrip) {
		return;
	}
	if (!all) {
		_route->collapse_view (_view, yes);
		return;
	}
	StripableList const sl = _route->session ().get_stripables ();
	for (std::shared_ptr<Stripable> const& s : sl) {
		if (std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s)) {
			r->collapse_view (_view, yes);
		}
	}
}

void
PraxelSection::collapse_change (Processor::ChannelStripType t, bool force)
{
	if (t != _view || !_fat || !_route || !_expand || !binds_route ()) {
		return;
	}
	bool const c = collapsed ();
	if (c == _collapsed && !force) {
		return;
	}
	_expand->set_active (c);
	_collapsed = c;
	if (c) {
		for (PraxelWidget* w : _widgets) {
			if (w != _expand) {
				w->hide ();
			}
		}
		if (_tiny) {
			_tiny->show ();
		}
	} else {
		/* the expanded look is the bound look of the route's kind */
		for (PraxelWidget* w : _widgets) {
			w->hide ();
		}
		bind_widgets ();
		_expand->show ();
		if (_tiny) {
			_tiny->hide ();
		}
	}
	pause_meter_where_unseen ();
	CollapseChanged ();
	redraw ();
	end_visual_change ();
}

PraxelKnob*
PraxelSection::knob (PraxelKnob* k, std::string const& colour, std::string const (&legends)[11], std::string const& tip)
{
	k->_color_name = colour;
	k->color_handler ();
	k->set_legends (legends);
	if (!tip.empty ()) {
		k->set_tooltip (tip);
	}
	add_widget (k);
	return k;
}

PraxelToggle*
PraxelSection::toggle (PraxelToggle* t, std::string const& text, std::string const& colour, std::string const& tip)
{
	t->text = text;
	if (!colour.empty ()) {
		t->color_name = colour;
		t->color_handler ();
	}
	if (!tip.empty ()) {
		t->set_tooltip (tip);
	}
	add_widget (t);
	return t;
}

void
PraxelSection::place (PraxelWidget* w, double x, double y, double width, double height)
{
	w->set_size (VelmorCanvas::Rect (0, 0, width, height));
	w->set_position (VelmorCanvas::Duple (x, y));
}

void
PraxelSection::bind (PraxelKnob* k, int id, int index)
{
	bind_control (k, _route->strip_control (id, index));
}

void
PraxelSection::bind (PraxelToggle* t, int id, int index)
{
	bind_control (t, _route->strip_control (id, index));
}

void
PraxelSection::bind_control (PraxelKnob* k, std::shared_ptr<ZELT::Controllable> c)
{
	k->show ();
	k->set_controllable (_route, c);
}

void
PraxelSection::bind_control (PraxelToggle* t, std::shared_ptr<ZELT::Controllable> c)
{
	t->show ();
	t->set_controllable (_route, c);
}

void
PraxelSection::bind_meter (PraxelMeterDot* d, int id)
{
	d->set_controllable (_route, _route->strip_meter (id));
	d->show ();
}

void
PraxelSection::bind_mode (PraxelModeSelector* m, std::shared_ptr<AutomationControl> (Route::*get) () const)
{
	m->show ();
	m->set_controllable (_route, ((*_route).*get) (), [get] (std::shared_ptr<Route> r) -> std::shared_ptr<ZELT::Controllable> {
		return r ? ((*r).*get) () : std::shared_ptr<ZELT::Controllable> ();
	});
}

void
PraxelSection::bind_mode (PraxelModeSelector* m, int id)
{
	m->show ();
	m->set_controllable (_route, _route->strip_control (id, 0), [id] (std::shared_ptr<Route> r) -> std::shared_ptr<ZELT::Controllable> {
		return r ? r->strip_control (id, 0) : std::shared_ptr<ZELT::Controllable> ();
	});
}

uint32_t
PraxelSection::section_color (char const* element) const
{
	return PraxelWidget::get_sub_color_from_strip_info (_strip_type, _strip_section, element);
}

bool
PraxelSection::bg_open (Cairo::RefPtr<Cairo::Context> const& cr, bool puddle, double& W, double& H) const
{
	if (!_route || (_fat && collapsed ())) {
		return false;
	}
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	W = wr.width ();
	H = wr.height ();
	bg_begin (cr, W, H, puddle);
	return true;
}

void
PraxelSection::bg_begin (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H, bool puddle) const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	float const s = u ();
	_drawn_legends.clear ();
	begin_panel (cr, W, H);
	if (puddle) {
		double const pa = ui.modifier ("strip puddle alpha").a ();
		if (pa > 0) {
			set_source (cr, ui.color ("praxel puddle: fill"), pa);
			Zedor2ezu::rounded_rectangle (cr, s, s, W - 2 * s, H - 2 * s, 5 * s);
			cr->fill ();
		}
	}
}

void
PraxelSection::bg_end (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H, bool flag, bool selected, bool outline_selected) const
{
	bg_finish (cr, W, H, flag, selected, outline_selected, std::function<void ()> (), false);
}

void
PraxelSection::bg_end_over (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H, bool flag, bool selected, std::function<void ()> const& over, bool under_gradient) const
{
	bg_finish (cr, W, H, flag, selected, false, over, under_gradient);
}

void
PraxelSection::bg_border (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H) const
{
	float const s = u ();
	cr->set_line_width (s);
	set_source (cr, section_color ("border"), UIConfiguration::instance ().modifier ("strip border alpha").a ());
	Zedor2ezu::rounded_rectangle (cr, s, s, W - 2 * s, H - 2 * s, 5 * s);
	cr->stroke ();
}

void
PraxelSection::bg_finish (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H, bool flag, bool selected, bool outline_selected, std::function<void ()> const& over, bool under_gradient) const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	float const s = u ();
	render_widget_backgrounds (cr, flag, selected);
	if (over && under_gradient) {
		cr->save ();
		over ();
		cr->restore ();
	}
	if (_fat && _fat_gradient) {
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, H);
		g->add_color_stop_rgba (0, 0, 0, 0, 0);
		g->add_color_stop_rgba (1, 0, 0, 0, 0.3);
		cr->set_source (g);
		cr->rectangle (0, 0, W, H);
		cr->fill ();
	}
	if (over && !under_gradient) {
		cr->save ();
		over ();
		cr->restore ();
	}
	paint_texture (cr, PraxelTextures::zp_strip_texture (), 0, 0, 0.4 * ui.modifier ("strip texture alpha").a ());
	int const n = bus_number ();
	if (_scratch != ScratchNever && (n != 0 || _scratch == ScratchEveryRoute) && !ui.get_flat_buttons ()) {
		paint_texture (cr, PraxelTextures::zp_scratch_texture (), -25 * n, -10 * n, 0.2 * ui.modifier ("strip scratch alpha").a ());
	}
	cr->restore ();
	if (selected && outline_selected) {
		cr->set_line_width (4 * s);
		set_source (cr, ui.color ("praxel slate: selected"), 0.4);
		Zedor2ezu::rounded_rectangle (cr, 3 * s, 3 * s, W - 6 * s, H - 6 * s, 5 * s);
		cr->stroke ();
	}
	bg_border (cr, W, H);
	for (PraxelWidget* w : _widgets) {
		cr->set_identity_matrix ();
		if (w->visible ()) {
			cr->save ();
			w->render_bg_top (cr, flag);
			cr->restore ();
		}
	}
}

int
PraxelSection::legend (Cairo::RefPtr<Cairo::Context> const& cr, std::string const& text, double cx, double top, double alpha, bool centred, float font) const
{
	return draw_legend (cr, text, false, cx, top, alpha, centred, font);
}

int
PraxelSection::legend_shaded (Cairo::RefPtr<Cairo::Context> const& cr, std::string const& text, double cx, double top, double shade, bool centred) const
{
	return draw_legend (cr, text, false, cx, top, 1.0, centred, 0, shade);
}

int
PraxelSection::legend_markup (Cairo::RefPtr<Cairo::Context> const& cr, std::string const& markup, double cx, double top, double alpha, bool centred, float font) const
{
	return draw_legend (cr, markup, true, cx, top, alpha, centred, font);
}

void
PraxelSection::legend_size (std::string const& text, int& tw, int& th, bool markup, float font) const
{
	tw = th = 0;
	if (!canvas ()) {
		return;
	}
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
	layout->set_font_description (ScreenSizer::GetFontDesc (font > 0 ? font : font_factor ()));
	if (markup) {
		layout->set_markup (text);
	} else {
		layout->set_text (text);
	}
	layout->get_pixel_size (tw, th);
}

int
PraxelSection::draw_legend (Cairo::RefPtr<Cairo::Context> const& cr, std::string const& text, bool markup, double cx, double top, double alpha, bool centred, float font, double shade) const
{
	if (!canvas ()) {
		return 0;
	}
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
	layout->set_font_description (ScreenSizer::GetFontDesc (font > 0 ? font : font_factor ()));
	if (markup) {
		layout->set_markup (text);
	} else {
		layout->set_text (text);
	}
	int tw, th;
	layout->get_pixel_size (tw, th);
	double const x = centred ? floor (cx - tw / 2.0) : floor (cx);
	double const y = floor (top);
	cr->move_to (x, y);
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (section_color ("lineart"), r, g, b, a);
	cr->set_source_rgba (r * shade, g * shade, b * shade, alpha);
	layout->show_in_cairo_context (cr);
	_drawn_legends.push_back (DrawnLegend { text, x, y, tw, th });
	return th;
}

void
PraxelSection::render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (!_route) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	if (!(_fat && collapsed ())) {
		if (_plain_at_or_under > 0 && _rect.width () <= _plain_at_or_under * ui.get_praxel_strip_scale ()) {
			VelmorCanvas::Rect const a = item_to_window (_rect, false).intersection (area);
			cr->save ();
			if (!a.empty ()) {
				set_source (cr, ui.color ("praxel strip bg"), 1.0);
				cr->rectangle (a.x0, a.y0, a.width (), a.height ());
				cr->fill ();
			}
			render_child_widgets (area, cr, false);
			cr->restore ();
			return;
		}
		PraxelStrip::render (area, cr);
		return;
	}
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	float const s = u ();
	cr->save ();
	cr->translate (wr.x0, wr.y0);
	begin_panel (cr, W, H);
	paint_texture (cr, PraxelTextures::zp_strip_texture (), 0, 0, 0.4 * ui.modifier ("strip texture alpha").a ());
	cr->restore ();
	cr->set_line_width (s);
	set_source (cr, section_color ("border"), ui.modifier ("strip border alpha").a ());
	Zedor2ezu::rounded_rectangle (cr, s, s, W - 2 * s, H - 2 * s, 5 * s);
	cr->stroke ();
	if (canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (1.1f));
		layout->set_text (_title);
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->save ();
		cr->translate (floor (W / 2), floor (H / 2));
		cr->rotate (-M_PI / 2);
		cr->move_to (floor (-tw / 2.0), floor (-th / 2.0));
		set_source (cr, section_color ("lineart"), 0.7);
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}
	cr->restore ();
	render_child_widgets (area, cr, false);
}

/* ---------------------------------------------------------------- canvas */

PraxelSectionCanvas::PraxelSectionCanvas (float h, float master_h, float w)
	: _w (w)
	, _h (h)
	, _master_h (master_h)
{
}

float
PraxelSectionCanvas::natural_height () const
{
	if (_master_h > 0 && _strip && _strip->route () && _strip->route ()->is_master ()) {
		return _master_h;
	}
	return _h;
}

void
PraxelSectionCanvas::bind (std::shared_ptr<Route> r, bool in_mixer)
{
	set_route (r, in_mixer);
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	set_size_request (natural_width () * s, natural_height () * s);
}

void
PraxelSectionCanvas::on_map ()
{
	PraxelStripCanvas::on_map ();
	if (section ()) {
		section ()->set_mapped (true);
	}
}

void
PraxelSectionCanvas::on_unmap ()
{
	if (section ()) {
		section ()->set_mapped (false);
	}
	PraxelStripCanvas::on_unmap ();
}
