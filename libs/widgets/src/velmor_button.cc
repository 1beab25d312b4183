/*
 * Draws and runs a push or toggle button made of optional parts such as body, edge, text, icon and
 * LED. Setters store a property and queue a redraw or resize; on_size_request () and render ()
 * then work from the same elements and tweaks, so a change to the space of a part concerns both.
 * Mouse and keyboard input ends in do_click (), which emits the clicked signal and then drives the
 * linked control, the linked action or the button's own state. State comes back from the control
 * through controllable_changed () and from the action through action_toggled (), with _updating
 * stopping echoes between button and action.
 */
#include "widgets/velmor_button.h"

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/toggleaction.h>

#include "widgets/theme.h"
#include "zedor2ezu/cairo_theme.h"
#include "zedor2ezu/ui_config_base.h"
#include "zedor2ezu/utils.h"
#include "zelt/controllable.h"
#include "zelt/event_loop.h"

using namespace Zedor2ezu;

namespace VelmorWidgets {

VelmorButton::Element VelmorButton::default_elements = VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text);
VelmorButton::Element VelmorButton::led_default_elements = VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text | VelmorButton::Indicator);
VelmorButton::Element VelmorButton::just_led_default_elements = VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::Indicator);

namespace {
// Both are in pixels and do not follow ui_scale (). An LED adds 7 + 2 * 4 = 15 pixels to the
// requested width.
const int led_size = 7;
const double led_margin = 4;
}

VelmorButton::VelmorButton (Element e, bool toggle)
	: VelmorButton (std::string (), e, toggle)
{
}

VelmorButton::VelmorButton (std::string const& text, Element e, bool toggle)
	: _markup (false)
	, _font (nullptr)
	, _ellipsis (Pango::ELLIPSIZE_NONE)
	, _ellipsize_width (0)
	, _xalign (0.5f)
	, _yalign (0.5f)
	, _char_pixel_width (0)
	, _char_pixel_height (0)
	, _elements (e)
	, _tweaks (Tweaks (0))
	, _icon (VelmorIcon::NoIcon)
	, _corner_radius (-1)
	, _corner_mask (0xf)
	, _border_mask (0)
	, _toggle (toggle)
	, _led_left (false)
	, _distinct_led_click (false)
	, _fallthrough_to_parent (false)
	, _act_on_release (true)
	, _hovering (false)
	, _pressed (false)
	, _custom_led (0)
	, _use_custom_led (false)
	, _fixed_colors (false)
	, _updating (false)
{
	// GDK delivers these events only to widgets that ask for them in their event mask.
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	set_colors ();
	if (UIConfigurationBase::exists ()) {
		UIConfigurationBase::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &VelmorButton::set_colors));
	}
	// _layout is still null here, so this builds the first layout even when the text is empty.
	set_text (text);
}

VelmorButton::~VelmorButton ()
{
	delete _font;
	// An action can outlive the button, so its signals are cut off here.
	_action_toggled.disconnect ();
	_action_sensitive.disconnect ();
	_action_visible.disconnect ();
	_action_tooltip.disconnect ();
}

void
VelmorButton::on_name_changed ()
{
	// The widget name is part of the colour keys, so a new name can mean new colours.
	set_colors ();
}

void
VelmorButton::on_style_changed (Glib::RefPtr<Gtk::Style> const& s)
{
	CairoWidget::on_style_changed (s);
	/* a new widget name arrives as a new style */
	set_colors ();
	// A new style can bring another font, so the layout is made afresh from the Pango context, and
	// the size is asked for again.
	_layout.reset ();
	build_layout ();
	queue_resize ();
}

void
VelmorButton::set_colors ()
{
	// Fixed colours win over the theme until reset_fixed_colors (), also when the configuration
	// reports a change.
	if (_fixed_colors) {
		set_dirty ();
		return;
	}
	const std::string n = get_name ();
	// The key is the widget name plus a suffix: a button named "foo" looks up "foo: fill active".
	// The fills are read before the text colours, whose fallbacks are chosen to contrast with
	// them.
	_fill_active = theme_color (n + ": fill active", 0x4a7ec3ff);
	_fill_inactive = theme_color (n + ": fill", 0x3a3a3aff);
	_led_active = theme_color (n + ": led active", 0x30e030ff);
	_led_inactive = change_alpha (_led_active, 0.2);
	_text_active = theme_color (n + ": text active", contrasting_text_color (_fill_active));
	_text_inactive = theme_color (n + ": text", contrasting_text_color (_fill_inactive));
	set_dirty ();
}

void
VelmorButton::set_fixed_colors (Color active, Color inactive)
{
	// The flag keeps set_colors () from replacing these values at the next change of style, name
	// or theme.
	_fixed_colors = true;
	_fill_active = active;
	_fill_inactive = inactive;
	_text_active = contrasting_text_color (active);
	_text_inactive = contrasting_text_color (inactive);
	_led_active = active;
	_led_inactive = change_alpha (active, 0.2);
	set_dirty ();
}

void
VelmorButton::set_active_color (Color c)
{
	// Freezes the whole set, not just the active colour: the inactive fill and text stay at their
	// present values and no longer follow the theme.
	_fixed_colors = true;
	_fill_active = c;
	_text_active = contrasting_text_color (c);
	_led_active = c;
	set_dirty ();
}

void
VelmorButton::reset_fixed_colors ()
{
	// The flag must be cleared first, or set_colors () would return without reading the theme.
	_fixed_colors = false;
	set_colors ();
}

void
VelmorButton::set_custom_led_color (Color c, bool use_it)
{
	_custom_led = c;
	_use_custom_led = use_it;
	set_dirty ();
}

/* ---------------------------------------------------------------- text */

void
VelmorButton::build_layout ()
{
	if (!_layout) {
		_layout = Pango::Layout::create (get_pango_context ());
	}
	// Without a font of its own the layout uses that of the widget's Pango context.
	if (_font) {
		_layout->set_font_description (*_font);
	}
	_layout->set_ellipsize (_ellipsis);
	if (_ellipsis != Pango::ELLIPSIZE_NONE && _ellipsize_width > 0) {
		// The width is in Pango units, 1024 to the pixel, so a limit of 50 pixels is stored as
		// 51200. A width of -1 means no limit.
		_layout->set_width (_ellipsize_width);
	} else {
		_layout->set_width (-1);
	}
	if (_markup) {
		_layout->set_markup (_text);
	} else {
		_layout->set_text (_text);
	}
}

void
VelmorButton::set_text (std::string const& t, bool markup)
{
	// An unchanged text skips the new layout and the resize, but only once a layout exists.
	if (t == _text && markup == _markup && _layout) {
		return;
	}
	_text = t;
	_markup = markup;
	build_layout ();
	queue_resize ();
	set_dirty ();
}

void
VelmorButton::set_layout_font (Pango::FontDescription const& fd)
{
	delete _font;
	// The button owns this copy; the destructor deletes it.
	_font = new Pango::FontDescription (fd);
	build_layout ();
	recalc_char_pixel_geometry ();
	queue_resize ();
}

void
VelmorButton::set_text_ellipsize (Pango::EllipsizeMode e)
{
	_ellipsis = e;
	build_layout ();
	queue_resize ();
}

void
VelmorButton::set_layout_ellipsize_width (int w)
{
	_ellipsize_width = w;
	build_layout ();
	queue_resize ();
}

void
VelmorButton::set_sizing_text (std::string const& t)
{
	// Sizing texts stand in for the shown text when the width is requested, so the button keeps
	// its width while its text changes among them.
	_sizing_texts.clear ();
	_sizing_texts.push_back (t);
	queue_resize ();
}

void
VelmorButton::set_sizing_texts (std::vector<std::string> const& v)
{
	_sizing_texts = v;
	queue_resize ();
}

void
VelmorButton::set_angle (int degrees)
{
	// Only three directions exist: 45 becomes 90, -10 becomes -90. Turning swaps the text's width
	// and height in the size request, hence the resize.
	degrees = degrees > 0 ? 90 : degrees < 0 ? -90 : 0;
	if (degrees == _angle) {
		return;
	}
	_angle = degrees;
	queue_resize ();
	set_dirty ();
}

void
VelmorButton::set_alignment (float xa, float ya)
{
	_xalign = xa;
	_yalign = ya;
	set_dirty ();
}

void
VelmorButton::recalc_char_pixel_geometry ()
{
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (get_pango_context ());
	if (_font) {
		l->set_font_description (*_font);
	}
	// Takes the digit 0 in the button's font as the measure of one character.
	l->set_text ("0");
	l->get_pixel_size (_char_pixel_width, _char_pixel_height);
}

/* ---------------------------------------------------------------- look */

void
VelmorButton::set_elements (Element e)
{
	_elements = e;
	queue_resize ();
	set_dirty ();
}

void
VelmorButton::add_elements (Element e)
{
	set_elements (Element (_elements | e));
}

void
VelmorButton::remove_elements (Element e)
{
	set_elements (Element (_elements & ~e));
}

void
VelmorButton::set_tweaks (Tweaks t)
{
	_tweaks = t;
	queue_resize ();
	set_dirty ();
}

void
VelmorButton::set_icon (VelmorIcon::Icon i)
{
	_icon = i;
	// Adds the vector icon element only if neither icon element is set. NoIcon leaves the elements
	// alone; sizing and drawing test _icon as well and skip the part.
	if (i != VelmorIcon::NoIcon && !(_elements & (VectorIcon | IconRenderCallback))) {
		_elements = Element (_elements | VectorIcon);
	}
	queue_resize ();
	set_dirty ();
}

void
VelmorButton::set_corner_radius (float r)
{
	// A negative radius stands for the default that render () works out from the theme and the
	// scale.
	_corner_radius = r;
	set_dirty ();
}

void
VelmorButton::set_corner_mask (int m)
{
	// Bits 1, 2, 4 and 8 round the top left, top right, bottom left and bottom right corner; the
	// others stay square.
	_corner_mask = m & 0xf;
	set_dirty ();
}

void
VelmorButton::set_border_mask (int m)
{
	// Bits 1, 2, 4 and 8 drop the edge line on the left, right, top and bottom side, and the body
	// then reaches to that side.
	_border_mask = m & 0xf;
	set_dirty ();
}

void
VelmorButton::set_led_left (bool yn)
{
	_led_left = yn;
	set_dirty ();
}

void
VelmorButton::set_distinct_led_click (bool yn)
{
	// Affects only how clicks are taken, so nothing is redrawn.
	_distinct_led_click = yn;
}

Gdk::Rectangle
VelmorButton::led_rect () const
{
	const int w = get_width ();
	const int h = get_height ();
	// In a button of 60 by 21 pixels the LED on the right starts at x = 60 - 7 - 4 = 49 and y =
	// (21 - 7) / 2 = 7.
	const int x = _led_left ? (int) led_margin : w - led_size - (int) led_margin;
	return Gdk::Rectangle (x, (h - led_size) / 2, led_size, led_size);
}

bool
VelmorButton::in_led (double x, double y) const
{
	if (!(_elements & Indicator)) {
		return false;
	}
	Gdk::Rectangle r = led_rect ();
	// Three pixels more on each side make the 7 pixel LED a target of 13 by 13.
	const int slop = 3;
	return x >= r.get_x () - slop && x < r.get_x () + r.get_width () + slop && y >= r.get_y () - slop && y < r.get_y () + r.get_height () + slop;
}

void
VelmorButton::on_size_request (Gtk::Requisition* req)
{
	const float s = ui_scale ();
	int w = 0, h = 0;
	// With OccasionalText the text is drawn when there is one but reserves no room.
	if ((_elements & Text) && !(_tweaks & OccasionalText)) {
		if (!_layout) {
			build_layout ();
		}
		int tw = 0, th = 0;
		_layout->get_pixel_size (tw, th);
		if (!_sizing_texts.empty ()) {
			Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (get_pango_context ());
			if (_font) {
				l->set_font_description (*_font);
			}
			// The width starts over and comes from the sizing texts alone, while the height still
			// covers the shown text too.
			tw = 0;
			for (auto const& t : _sizing_texts) {
				int a, b;
				l->set_text (t);
				l->get_pixel_size (a, b);
				tw = std::max (tw, a);
				th = std::max (th, b);
			}
		}
		if (_ellipsis != Pango::ELLIPSIZE_NONE && _ellipsize_width > 0) {
			// The limit is in Pango units: 51200 caps the width at 50 pixels.
			tw = std::min (tw, _ellipsize_width / PANGO_SCALE);
		}
		if (_angle != 0) {
			/* turned: the text's length runs along the height */
			w = th + (int) std::ceil (((_tweaks & TrackHeader) ? 2 : 6) * s);
			h = tw + (int) std::ceil (12 * s);
		} else {
			// At scale 1 a text of 30 by 14 pixels asks for 42 by 20, or 42 by 16 with
			// TrackHeader.
			w = tw + (int) std::ceil (12 * s);
			h = th + (int) std::ceil (((_tweaks & TrackHeader) ? 2 : 6) * s);
		}
	}
	if ((_elements & (VectorIcon | IconRenderCallback)) && _icon != VelmorIcon::NoIcon) {
		const int isz = (int) std::ceil (((_tweaks & TrackHeader) ? 12 : 16) * s);
		// Beside something else the icon needs only a gap of 2; alone it gets 6 pixels of padding.
		// At scale 1 a plain icon button is 16 + 6 = 22 wide.
		w += isz + (w > 0 ? 2 : 6);
		h = std::max (h, isz + 6);
	}
	if ((_elements & Indicator) && !(_tweaks & OccasionalLED)) {
		w += led_size + (int) (2 * led_margin);
		h = std::max (h, led_size + 6);
	}
	if (_elements & Menu) {
		w += 10;
	}
	w = std::max (w, (int) std::ceil (12 * s));
	h = std::max (h, (int) std::ceil (12 * s));
	if (_tweaks & Square) {
		// Square takes the height as the width even if the text is wider; ExpandtoSquare grows to
		// the larger of the two.
		w = h;
	} else if (_tweaks & ExpandtoSquare) {
		w = h = std::max (w, h);
	}
	req->width = w;
	req->height = h;
}

void
VelmorButton::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	const double w = get_width ();
	const double h = get_height ();
	const bool active = _active_state != Off;
	// On a button with an LED the LED alone shows the state; body and text keep their inactive
	// colours.
	const bool led_owns_state = (_elements & Indicator) != 0;
	const bool boxy = (_tweaks & ForceBoxy) || CairoTheme::boxy_buttons ();
	const bool flat = (_tweaks & ForceFlat) || CairoTheme::flat_buttons ();
	double radius = _corner_radius < 0 ? (boxy ? 0.0 : 3.5 * ui_scale ()) : _corner_radius;
	// At most half the shorter side, so opposite corners cannot overlap: a radius of 15 on a
	// button 20 high becomes 10.
	radius = std::max (0.0, std::min (radius, std::min (w, h) / 2.0));

	// Only builds the path; the caller sets the colour and fills or strokes. It runs clockwise
	// from the top left, with an arc at each corner that is in the mask.
	auto shape = [&] (double x, double y, double ww, double hh, double r) {
		if (r <= 0 || _corner_mask == 0) {
			cr->rectangle (x, y, ww, hh);
			return;
		}
		const double tl = (_corner_mask & 1) ? r : 0;
		const double tr = (_corner_mask & 2) ? r : 0;
		const double bl = (_corner_mask & 4) ? r : 0;
		const double br = (_corner_mask & 8) ? r : 0;
		const double d = M_PI / 180.0;
		// Starts a separate sub-path, so no line is drawn from wherever the previous drawing
		// ended.
		cr->begin_new_sub_path ();
		cr->move_to (x + tl, y);
		cr->line_to (x + ww - tr, y);
		if (tr > 0) {
			cr->arc (x + ww - tr, y + tr, tr, -90 * d, 0);
		}
		cr->line_to (x + ww, y + hh - br);
		if (br > 0) {
			cr->arc (x + ww - br, y + hh - br, br, 0, 90 * d);
		}
		cr->line_to (x + bl, y + hh);
		if (bl > 0) {
			cr->arc (x + bl, y + hh - bl, bl, 90 * d, 180 * d);
		}
		cr->line_to (x, y + tl);
		if (tl > 0) {
			cr->arc (x + tl, y + tl, tl, 180 * d, 270 * d);
		}
		cr->close_path ();
	};

	/* body: an LED button keeps its body colour and lights the LED */
	Color fill = (active && !led_owns_state) ? _fill_active : _fill_inactive;
	// An implicitly active button uses a darker shade of the active fill, which tells it apart
	// from one switched on explicitly.
	if (_active_state == ImplicitActive && !led_owns_state) {
		fill = HSV (_fill_active).darker (0.4).color ();
	}
	/* the body reaches to the sides that have no edge line */
	const double bx0 = (_border_mask & 1) ? 0 : 1;
	const double bx1 = (_border_mask & 2) ? w : w - 1;
	const double by0 = (_border_mask & 4) ? 0 : 1;
	const double by1 = (_border_mask & 8) ? h : h - 1;
	// A button with the icon callback element but no edge gets no body either.
	if ((_elements & Body) && !(_tweaks & TransparentBody) && !((_elements & IconRenderCallback) && !(_elements & Edge))) {
		shape (bx0, by0, bx1 - bx0, by1 - by0, radius);
		set_source_rgba (cr, fill);
		cr->fill ();
		if (!flat) {
			Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h);
			g->add_color_stop_rgba (0, 1, 1, 1, 0.08);
			g->add_color_stop_rgba (1, 0, 0, 0, 0.15);
			// fill () consumed the path, so it is built again for the shading, which runs from
			// slightly lighter at the top to darker at the bottom.
			shape (bx0, by0, bx1 - bx0, by1 - by0, radius);
			cr->set_source (g);
			cr->fill ();
		}
	}
	// The pressed shade shows only while the pointer is over the button, matching the release,
	// which clicks only inside. The hover shade can be switched off in the configuration and is on
	// when there is none.
	if (_pressed && _hovering) {
		shape (1, 1, w - 2, h - 2, radius);
		cr->set_source_rgba (0, 0, 0, 0.2);
		cr->fill ();
	} else if (_hovering && (!UIConfigurationBase::exists () || UIConfigurationBase::instance ().get_widget_prelight ())) {
		shape (1, 1, w - 2, h - 2, radius);
		cr->set_source_rgba (1, 1, 1, 0.08);
		cr->fill ();
	}
	if (_elements & Edge) {
		cr->save ();
		if (_border_mask) {
			// Trims one pixel from each side in the border mask, so the edge line there is cut
			// away. With mask 1 and a width of 40 the clip starts at x = 1 and is 39 wide.
			cr->rectangle (bx0 == 0 ? 1 : 0, by0 == 0 ? 1 : 0, (bx1 == w ? w - 1 : w) - (bx0 == 0 ? 1 : 0), (by1 == h ? h - 1 : h) - (by0 == 0 ? 1 : 0));
			cr->clip ();
		}
		// The half pixel offset centres a line one pixel wide on a pixel row, which keeps it
		// sharp.
		shape (0.5, 0.5, w - 1, h - 1, radius);
		cr->set_source_rgba (0, 0, 0, 0.8);
		cr->set_line_width (1);
		cr->stroke ();
		cr->restore ();
	}
	if (_visual_state & Selected) {
		shape (1.5, 1.5, w - 3, h - 3, radius);
		cr->set_source_rgba (0.9, 0.1, 0.1, 1.0);
		cr->set_line_width (2);
		cr->stroke ();
	}

	// The span left for icon and text. The LED and then the icon cut their share off it, so they
	// must be drawn before the text.
	double text_left = 4;
	double text_right = w - 4;

	/* LED */
	if (_elements & Indicator) {
		Gdk::Rectangle lr = led_rect ();
		const double cx = lr.get_x () + led_size / 2.0;
		const double cy = lr.get_y () + led_size / 2.0;
		Color led = _use_custom_led ? _custom_led : _led_active;
		cr->arc (cx, cy, led_size / 2.0 + 1, 0, 2 * M_PI);
		cr->set_source_rgba (0, 0, 0, 0.8);
		cr->fill ();
		cr->arc (cx, cy, led_size / 2.0, 0, 2 * M_PI);
		// The dimmed shade is derived from led, so a custom colour is dimmed in the same way as
		// the themed one.
		set_source_rgba (cr, active ? led : change_alpha (led, 0.2));
		cr->fill ();
		if (_led_left) {
			text_left = lr.get_x () + led_size + led_margin;
		} else {
			text_right = lr.get_x () - led_margin;
		}
	}

	const Color fg = (active && !led_owns_state) ? _text_active : _text_inactive;

	/* icon */
	if ((_elements & (VectorIcon | IconRenderCallback)) && _icon != VelmorIcon::NoIcon) {
		const bool with_text = (_elements & Text) && !_text.empty ();
		// Next to a text the icon is at most 16 scaled pixels and starts where the text would;
		// alone it may fill the free span and is centred in it. It never exceeds the height less
		// 4.
		const double isz = with_text ? std::min (h - 4, 16.0 * ui_scale ()) : std::min (text_right - text_left, h - 4);
		const double ix = with_text ? text_left : text_left + (text_right - text_left - isz) / 2;
		cr->save ();
		cr->translate (std::round (ix), std::round ((h - isz) / 2));
		VelmorIcon::render (cr, _icon, (int) isz, (int) isz, _active_state, fg);
		cr->restore ();
		if (with_text) {
			text_left = ix + isz + 2;
		}
	}

	/* text */
	if ((_elements & Text) && !_text.empty ()) {
		if (!_layout) {
			build_layout ();
		}
		int tw, th;
		_layout->get_pixel_size (tw, th);
		if (_angle != 0) {
			/* turned text lies across the button's width: it keeps clear of the
			 * LED, not of the side paddings meant for text along the button, or
			 * a narrow button cuts off the glyphs' feet and an ellipsis */
			if (!((_elements & Indicator) && _led_left)) {
				text_left = 1;
			}
			if (!((_elements & Indicator) && !_led_left)) {
				text_right = w - 1;
			}
		}
		const double avail = std::max (0.0, text_right - text_left);
		cr->save ();
		// Clips to the remaining span, so a long text cannot run over the LED or the icon.
		cr->rectangle (text_left, 0, avail, h);
		cr->clip ();
		set_source_rgba (cr, fg);
		if (_angle != 0) {
			/* across the button centred; along it by the horizontal alignment
			 * (negative: from where the text starts, with a small margin) */
			const double margin = 3;
			// With a height of 100 and a text 40 long the room is 100 - 6 - 40 = 54; an alignment
			// of 0.5 starts the text at 3 + 27 = 30.
			const double room = std::max (0.0, h - 2 * margin - tw);
			const double along = margin + (_xalign < 0 ? 0.0 : room * std::min (1.f, _xalign));
			/* centred across, also when the text is a little wider than the room */
			const double tx = text_left + (avail - th) * 0.5;
			if (_angle < 0) {
				// Turned by -90 degrees the text reads upwards, so its start is measured from the
				// bottom.
				cr->translate (std::round (tx), std::round (h - along));
				cr->rotate (-M_PI / 2);
			} else {
				// Turned by +90 degrees the text reads downwards and its line height extends to
				// the left, so the origin is moved right by th.
				cr->translate (std::round (tx + th), std::round (along));
				cr->rotate (M_PI / 2);
			}
			cr->move_to (0, 0);
		} else {
			// A text wider than the span gets no negative offset and starts at text_left, so its
			// end is clipped rather than its beginning.
			const double tx = text_left + std::max (0.0, (avail - tw) * _xalign);
			const double ty = (h - th) * _yalign;
			cr->move_to (std::round (tx), std::round (ty));
		}
		_layout->show_in_cairo_context (cr);
		cr->restore ();
	}

	/* menu arrow */
	if (_elements & Menu) {
		const double ax = w - 8;
		const double ay = h / 2;
		cr->move_to (ax - 3, ay - 2);
		cr->line_to (ax + 3, ay - 2);
		cr->line_to (ax, ay + 2);
		cr->close_path ();
		set_source_rgba (cr, fg);
		cr->fill ();
	}

	if (_visual_state & Insensitive) {
		// Drawn last, as a half transparent veil over all the other parts.
		shape (0, 0, w, h, radius);
		set_source_rgba (cr, change_alpha (background_color (), 0.5));
		cr->fill ();
	}
}

/* ---------------------------------------------------------------- states */

void
VelmorButton::set_active_state (ActiveState s)
{
	// Compared before the base call stores the new state, or the change would go unnoticed.
	const bool changed = s != _active_state;
	CairoWidget::set_active_state (s);
	if (changed && _action && _toggle && !_updating) {
		Glib::RefPtr<Gtk::ToggleAction> ta = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_action);
		if (ta && ta->get_active () != (s != Off)) {
			// Setting the action makes it emit toggled, which comes back to action_toggled (); the
			// flag makes that call return.
			_updating = true;
			ta->set_active (s != Off);
			_updating = false;
		}
	}
}

void
VelmorButton::set_visual_state (VisualState s)
{
	CairoWidget::set_visual_state (s);
}

/* ---------------------------------------------------------------- events */

bool
VelmorButton::on_enter_notify_event (GdkEventCrossing* ev)
{
	_hovering = true;
	set_dirty ();
	if (std::shared_ptr<ZELT::Controllable> c = _controllable.lock ()) {
		// Announces the control under the pointer; leaving the button announces an empty pointer
		// instead.
		ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> (c));
	}
	return CairoWidget::on_enter_notify_event (ev);
}

bool
VelmorButton::on_leave_notify_event (GdkEventCrossing* ev)
{
	_hovering = false;
	set_dirty ();
	if (_controllable.lock ()) {
		ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> ());
	}
	return CairoWidget::on_leave_notify_event (ev);
}

bool
VelmorButton::on_button_press_event (GdkEventButton* ev)
{
	focus_handler (this);
	if (_elements & Inactive) {
		return false;
	}
	// The binding proxy comes before the button's own handling, so a press it takes causes no
	// click.
	if (_binding_proxy.button_press_handler (ev)) {
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS || ev->button != 1) {
		// GTK reports a double click as an extra event after its second press. For the left button
		// it is swallowed here, so it adds no click; other buttons go on to the parent.
		return _fallthrough_to_parent ? false : (ev->button == 1);
	}
	if (_distinct_led_click && in_led (ev->x, ev->y)) {
		// The press on the LED is taken without setting _pressed. The release handler relies on
		// that to tell an LED click from a press on the body.
		return true;
	}
	_pressed = true;
	set_dirty ();
	if (!_act_on_release) {
		do_click ();
	}
	return !_fallthrough_to_parent;
}

bool
VelmorButton::on_button_release_event (GdkEventButton* ev)
{
	if (_elements & Inactive) {
		return false;
	}
	if (ev->button != 1) {
		return false;
	}
	// Dragging off the button before letting go cancels the click.
	const bool inside = ev->x >= 0 && ev->y >= 0 && ev->x < get_width () && ev->y < get_height ();
	if (_distinct_led_click && in_led (ev->x, ev->y) && !_pressed) {
		signal_led_clicked (ev);
		return true;
	}
	const bool was_pressed = _pressed;
	// Cleared even when the release falls outside, so the button does not stay drawn as pressed.
	_pressed = false;
	set_dirty ();
	if (was_pressed && inside && _act_on_release) {
		do_click ();
	}
	return !_fallthrough_to_parent;
}

bool
VelmorButton::on_key_press_event (GdkEventKey* ev)
{
	if (!(_elements & Inactive) && is_focus ()) {
		switch (ev->keyval) {
		case GDK_space:
		case GDK_Return:
		case GDK_KP_Enter:
			do_click ();
			return true;
		default:
			break;
		}
	}
	return CairoWidget::on_key_press_event (ev);
}

void
VelmorButton::do_click ()
{
	// Handlers of the signal run before the control and the action change, so they still see the
	// old state.
	signal_clicked ();
	std::shared_ptr<ZELT::Controllable> c = _click_sets_controllable ? _controllable.lock () : std::shared_ptr<ZELT::Controllable> ();
	if (c) {
		if (_toggle || c->is_toggle ()) {
			const double v = c->get_value ();
			// The range's midpoint decides: with limits 0 and 1 a value of 0.7 goes to 0, while
			// 0.5 or less goes to 1.
			c->set_value (v > 0.5 * (c->lower () + c->upper ()) ? c->lower () : c->upper (), ZELT::Controllable::UseGroup);
		} else {
			// A control that is not switched is only ever set to its upper limit by a click.
			c->set_value (c->upper (), ZELT::Controllable::UseGroup);
		}
	}
	if (_action) {
		// A toggle action flips itself here, and the button follows through action_toggled ().
		_action->activate ();
	} else if (_toggle && !_controllable.lock ()) {
		// The button flips itself only if it has neither action nor control; with a control, the
		// state is left to controllable_changed ().
		set_active (!get_active ());
	}
}

/* ---------------------------------------------------------------- control */

void
VelmorButton::set_controllable (std::shared_ptr<ZELT::Controllable> c)
{
	// Ends the watch on the old control without starting one on the new; call watch () again after
	// each change. The button holds only a weak reference, so the control can go away while it is
	// set.
	_watch_connection.disconnect ();
	_controllable = c;
	_binding_proxy.set_controllable (c);
}

std::shared_ptr<ZELT::Controllable>
VelmorButton::get_controllable () const
{
	return _controllable.lock ();
}

void
VelmorButton::watch ()
{
	std::shared_ptr<ZELT::Controllable> c = _controllable.lock ();
	if (!c) {
		return;
	}
	c->Changed.connect (_watch_connection, ZELT::invalidator (*this),
	                    [this] (bool, ZELT::Controllable::GroupControlDisposition) { controllable_changed (); },
	                    ZELT::EventLoop::get_event_loop_for_thread ());
	// Shows the control's present state at once instead of at its next change.
	controllable_changed ();
}

void
VelmorButton::controllable_changed ()
{
	std::shared_ptr<ZELT::Controllable> c = _controllable.lock ();
	if (!c) {
		return;
	}
	const double v = c->get_value ();
	// The same midpoint rule as in do_click (): a value exactly in the middle counts as off.
	set_active_state (v > 0.5 * (c->lower () + c->upper ()) ? ExplicitActive : Off);
}

/* ---------------------------------------------------------------- action */

void
VelmorButton::set_related_action (Glib::RefPtr<Gtk::Action> a)
{
	// The old action is let go first, so it can no longer change this button. A null action ends
	// here, leaving the button unlinked.
	_action_toggled.disconnect ();
	_action_sensitive.disconnect ();
	_action_visible.disconnect ();
	_action_tooltip.disconnect ();
	Activatable::set_related_action (a);
	if (!a) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> ta = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a);
	if (ta) {
		// Linking a toggle action makes the button a toggle, whatever the constructor was told;
		// later links do not undo this.
		_toggle = true;
		_action_toggled = ta->signal_toggled ().connect (sigc::mem_fun (*this, &VelmorButton::action_toggled));
		action_toggled ();
	}
	_action_sensitive = a->property_sensitive ().signal_changed ().connect (sigc::mem_fun (*this, &VelmorButton::action_sensitivity_changed));
	_action_visible = a->property_visible ().signal_changed ().connect (sigc::mem_fun (*this, &VelmorButton::action_visibility_changed));
	_action_tooltip = a->property_tooltip ().signal_changed ().connect (sigc::mem_fun (*this, &VelmorButton::action_tooltip_changed));
	action_sensitivity_changed ();
	action_tooltip_changed ();
}

void
VelmorButton::action_toggled ()
{
	Glib::RefPtr<Gtk::ToggleAction> ta = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_action);
	if (!ta || _updating) {
		return;
	}
	_updating = true;
	// Calls the base directly: the button's own set_active_state () would try to pass the state on
	// to the action it came from.
	CairoWidget::set_active_state (ta->get_active () ? ExplicitActive : Off);
	_updating = false;
}

void
VelmorButton::action_sensitivity_changed ()
{
	if (_action) {
		set_sensitive (_action->is_sensitive ());
	}
}

void
VelmorButton::action_visibility_changed ()
{
	if (!_action) {
		return;
	}
	if (_action->get_visible ()) {
		show ();
	} else {
		hide ();
	}
}

void
VelmorButton::action_tooltip_changed ()
{
	if (_action) {
		Glib::ustring t = _action->property_tooltip ().get_value ();
		// An empty tooltip of the action leaves the button's present one in place.
		if (!t.empty ()) {
			set_tooltip_text (t);
		}
	}
}

} // namespace VelmorWidgets
