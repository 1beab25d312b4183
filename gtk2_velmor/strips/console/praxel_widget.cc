/*
 * Holds what console strip widgets have in common: rectangle and hover state, ties to engine
 * objects, theme colours, fonts and shared images. A widget gets its rectangle from its section
 * and is drawn in window coordinates, with lengths multiplied by unit. Bound values reach the
 * screen through show_value, which redraws only on a change. Fonts and images are built on demand
 * and kept in static storage without locks, so calls must come from one thread.
 */
#include "strips/console/praxel_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <gdkmm/display.h>
#include <gdkmm/screen.h>

#include "zelt/compose.h"
#include "zelt/controllable.h"

#include "zedor2ezu/utils.h"

#include "velmor/mixer/route.h"

#include "config/ui_config.h"
#include "utils/utils.h"

using namespace VELMOR;

PraxelWidget::PraxelWidget (VelmorCanvas::Item* parent)
	: VelmorCanvas::Item (parent)
	, _selected (false)
	, _fat (false)
	, _fat_scale (1.4f)
	, _strip_type (0)
	, _strip_section (0)
	, _hovering (false)
	, _dragging (false)
	, _invalidation (new ZELT::EventLoop::InvalidationRecord (__FILE__, __LINE__))
{
}

PraxelWidget::~PraxelWidget ()
{
	// The record is invalidated before the members go, since handlers such as the VCA fader's
	// capture this. The call below runs this class's clear_connections even if a subclass
	// overrides it, because the subclass part is already destroyed.
	_invalidation->invalidate ();
	clear_connections ();
	_touch_group.reset ();
}

void
PraxelWidget::clear_connections ()
{
	// Connections are cut before the pointers are released, so no handler is still connected while
	// the widget has lost its control.
	_widget_connections.drop_connections ();
	_control_connection.disconnect ();
	_controllable.reset ();
	_meter_control.reset ();
	_stripable.reset ();
}

void
PraxelWidget::set_size (VelmorCanvas::Rect const& r)
{
	if (r.x0 == _rect.x0 && r.y0 == _rect.y0 && r.x1 == _rect.x1 && r.y1 == _rect.y1) {
		return;
	}
	// The rectangle changes between begin_change and end_change, with the box marked dirty before
	// the end so that it is computed anew from _rect.
	begin_change ();
	_rect = r;
	set_bounding_box_dirty ();
	end_change ();
}

void
PraxelWidget::update_display ()
{
	std::cout << "PraxelWidget::update_display  ... some widget needs to override this" << std::endl;
}

void
PraxelWidget::compute_bounding_box () const
{
	// Only a rectangle empty in both directions is passed over, leaving the former box: 0 by 0 is
	// skipped, 0 by 20 is taken. The dirty flag is cleared either way.
	if (_rect.x0 != _rect.x1 || _rect.y0 != _rect.y1) {
		_bounding_box = _rect;
	}
	_bounding_box_dirty = false;
}

float
PraxelWidget::unit () const
{
	return (float) UIConfiguration::instance ().get_praxel_strip_scale () * (_fat ? _fat_scale : 1.f);
}

float
PraxelWidget::font_factor () const
{
	// The strip scale is left out because font_pixels multiplies by it. A fat scale of 1.4 gives
	// 1.1, one of 1.2 about 0.94.
	return _fat ? 1.1f * _fat_scale / 1.4f : 1.f;
}

VelmorCanvas::Rect
PraxelWidget::window_rect () const
{
	return item_to_window (_rect, false);
}

VelmorCanvas::Rect
PraxelWidget::begin_render (Cairo::RefPtr<Cairo::Context> const& cr) const
{
	VelmorCanvas::Rect const r = window_rect ();
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	return r;
}

void
praxel_rrect (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r)
{
	Zedor2ezu::rounded_rectangle (cr, x, y, w, h, std::max (0.0, r));
}

void
praxel_set_source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t rgba, double alpha)
{
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (rgba, r, g, b, a);
	cr->set_source_rgba (r, g, b, alpha < 0 ? a : alpha);
}

void
PraxelWidget::set_hovering (bool yn, std::shared_ptr<ZELT::Controllable> const& focus)
{
	// Without a control nothing is announced, so a widget that merely lights up leaves the current
	// focus as it is.
	if (focus) {
		ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> (yn ? focus : std::shared_ptr<ZELT::Controllable> ()));
	}
	_hovering = yn;
	redraw ();
}

bool
PraxelWidget::hover_events_only (GdkEvent* ev)
{
	if (ev->type == GDK_ENTER_NOTIFY) {
		set_hovering (true);
	} else if (ev->type == GDK_LEAVE_NOTIFY) {
		set_hovering (false);
	}
	return false;
}

void
PraxelWidget::show_value (float& shown, float v)
{
	if (v != shown) {
		shown = v;
		redraw ();
	}
}

PraxelWidget::widget_strip_type
PraxelWidget::get_strip_type_from_route (std::shared_ptr<Route> r)
{
	if (!r) {
		return StripNone;
	}
	// The first matching bit wins, so the order counts: 0x1000 is tested before 0x4, and flags of
	// 0x1004 give a Praxel type, not StripAudioBus. Bus 8 still falls in 1to8, bus 9 in 9to16.
	uint32_t const f = r->presentation_info ().flags ();
	if (f & 0x1) return StripAudioTrack;
	if (f & 0x2) return StripMidiTrack;
	if (f & 0x8) return StripMidiBus;
	if (f & 0x1000) return r->praxel_bus_number () > 8 ? StripPraxel9to16 : StripPraxel1to8;
	if (f & 0x4) return StripAudioBus;
	if (f & 0x20) return StripMaster;
	if (f & 0x40) return StripMonitor;
	if (f & 0x8000) return StripSurround;
	if (f & 0x2000) return StripFoldback;
	return StripNone;
}

std::string
PraxelWidget::strip_color_name (int t, std::string const& element)
{
	// Indexed by widget_strip_type, so the order must match the enum. Type 11 with "lineart" gives
	// "praxel strip vca section: lineart".
	static char const* const prefix[] = {
		0,
		"praxel strip audio bus section: ",
		"praxel strip audio track section: ",
		"praxel strip foldback section: ",
		"praxel strip master section: ",
		"praxel strip midi bus section: ",
		"praxel strip midi track section: ",
		"praxel strip praxel 1to8 section: ",
		"praxel strip praxel 9to16 section: ",
		"praxel strip monitor section: ",
		"praxel strip surround section: ",
		"praxel strip vca section: ",
	};
	// Also keeps the null entry at 0 from reaching std::string. A new type needs an enum value, a
	// prefix and a higher limit here.
	if (t < 1 || t > 11) {
		return ZELT::string_compose ("Coding Error, bad strip type: %1 subtype %2", t, element);
	}
	return std::string (prefix[t]) + element;
}

uint32_t
PraxelWidget::get_sub_color_from_strip_info (int t, widget_strip_section, std::string const& element)
{
	return UIConfiguration::instance ().color (strip_color_name (t, element));
}

float
f_range_check (float lower, float value, float upper)
{
	return value < lower ? lower : std::min (value, upper);
}

/* ---------------------------------------------------------------- fonts */

ScreenSizer* ScreenSizer::_instance = 0;
// 999 marks the cache as unfilled: a different pixel size makes the first request build the
// description.
int ScreenSizer::_font_px = 999;
int ScreenSizer::_bold_px = 999;
Pango::FontDescription ScreenSizer::_font;
Pango::FontDescription ScreenSizer::_bold;

float
ScreenSizer::suggested_scale (int h)
{
	int const c = h - 120;
	float s;
	// Heights up to 1010 follow a line through 0.8 at 888 and 1.0 at 1010; from 1011 on the other
	// formula exceeds 1 and is cut to 1.0. A height of 900 gives about 0.82, while 768 comes to
	// 0.60 and is raised to 0.7.
	if (h < 1011) {
		s = (float) ((h - 888) * 0.0016393442622950822 + 0.8);
	} else {
		s = c * 0.0011235955f;
	}
	return std::max (0.7f, std::min (1.0f, s));
}

ScreenSizer::ScreenSizer ()
{
	_font_px = 999;
	_bold_px = 999;
	// Starts above usual monitor heights so that the smallest one wins. With no display it stays
	// 8192 and the suggestion is 1.0.
	int h = 8192;
	Glib::RefPtr<Gdk::Display> d = Gdk::Display::get_default ();
	if (d && d->get_n_screens () > 0) {
		Glib::RefPtr<Gdk::Screen> screen = d->get_screen (0);
		for (int m = 0; m < screen->get_n_monitors (); ++m) {
			Gdk::Rectangle r;
			screen->get_monitor_geometry (m, r);
			h = std::min (h, r.get_height ());
		}
	}
	scale = suggested_scale (h);
	UIConfiguration& ui (UIConfiguration::instance ());
	std::cout << "Praxel:  Screen height is " << (h - 120) << "; Font scale is " << ui.get_font_scale () / 102400.
	          << "; User-scale is " << ui.get_praxel_strip_scale () << "; Suggested scale: " << scale << std::endl;
}

ScreenSizer*
ScreenSizer::instance ()
{
	if (!_instance) {
		_instance = new ScreenSizer;
	}
	return _instance;
}

int
ScreenSizer::font_pixels (float factor)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	float const s = (float) (ui.get_praxel_strip_scale () * ui.get_ui_scale ());
	// Adding 0.5 before floorf rounds to the nearest pixel: at a total scale of 0.8 and factor 1
	// this gives 8, and the bold size 9.6 becomes 10.
	return (int) floorf (s * (10.f * factor) + 0.5f);
}

int
ScreenSizer::big_bold_font_pixels (float factor)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	float const s = (float) (ui.get_praxel_strip_scale () * ui.get_ui_scale ());
	return (int) floorf (s * (12.f * factor) + 0.5f);
}

Pango::FontDescription
ScreenSizer::GetFontDesc (float factor)
{
	int const px = font_pixels (factor);
	// One description is kept per weight, so switching between factors of different pixel sizes
	// rebuilds it each time.
	if (px != _font_px) {
		_font_px = px;
		_font = Pango::FontDescription (ZELT::string_compose ("PraxelSans %1px", px));
	}
	return _font;
}

Pango::FontDescription
ScreenSizer::GetBigBoldFontDesc (float factor)
{
	int const px = big_bold_font_pixels (factor);
	if (px != _bold_px) {
		_bold_px = px;
		_bold = Pango::FontDescription (ZELT::string_compose ("PraxelSans bold %1px", px));
	}
	return _bold;
}

/* ---------------------------------------------------------------- images */

namespace {

/* the image of an icon name, loaded on the first call */
struct LazyImage {
	char const* name;
	bool looked_for;
	Glib::RefPtr<Gdk::Pixbuf> image;

	Glib::RefPtr<Gdk::Pixbuf> const& get ()
	{
		if (!looked_for) {
			// Set before loading, so a null result is remembered too and a missing icon is not
			// searched for at each paint.
			looked_for = true;
			image = VELMOR_UI_UTILS::get_icon (name, "");
		}
		return image;
	}
};

LazyImage strip_texture = { "strip_texturek7w", false, {} };
LazyImage logo_texture = { "zpk7w_bug", false, {} };
LazyImage scratch_texture = { "strip_scratch", false, {} };
LazyImage atmos_logo = { "dolby_logo_white", false, {} };

} // namespace

// Like the getters below, returns a reference to a static entry that may hold null; test it before
// painting, as PraxelVcaStrip::render_bg does.
Glib::RefPtr<Gdk::Pixbuf> const&
PraxelTextures::zp_strip_texture ()
{
	return strip_texture.get ();
}

Glib::RefPtr<Gdk::Pixbuf> const&
PraxelTextures::zp_logo_texture ()
{
	return logo_texture.get ();
}

Glib::RefPtr<Gdk::Pixbuf> const&
PraxelTextures::zp_scratch_texture ()
{
	return scratch_texture.get ();
}

Glib::RefPtr<Gdk::Pixbuf> const&
PraxelTextures::atmos_logo_texture ()
{
	return atmos_logo.get ();
}
