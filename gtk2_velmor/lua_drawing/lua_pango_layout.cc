/*
 * Wraps one Pango layout for scripts, which set its text, width and modes and then measure or draw
 * it. Modes arrive as plain numbers and are checked before they reach Pango. Both drawing calls
 * first fit the layout to the context they are given.
 */
#include <climits>
#include <cmath>
#include <stdexcept>

#include <pango/pangocairo.h>

#include "lua_drawing/lua_pango_layout.h"

namespace LuaCairo {

namespace {

// Suits enumerations that count up from 0 without gaps: with PANGO_ELLIPSIZE_END (3) as last, 0 to
// 3 pass and 4 throws.
int
checked (int v, int last, char const* what)
{
	if (v < 0 || v > last) {
		throw std::invalid_argument (std::string ("unknown ") + what);
	}
	return v;
}

} // namespace

PangoLayout::PangoLayout (Cairo::Context& cr, std::string const& font)
{
	_layout = pango_cairo_create_layout (cr.cobj ());
	PangoFontDescription* fd = pango_font_description_from_string (font.c_str ());
	pango_layout_set_font_description (_layout, fd);
	// The layout keeps its own copy of the description, so this one can go at once.
	pango_font_description_free (fd);
}

PangoLayout::~PangoLayout ()
{
	g_object_unref (_layout);
}

void
PangoLayout::get_pixel_size (int& width, int& height) const
{
	pango_layout_get_pixel_size (_layout, &width, &height);
}

std::string
PangoLayout::get_text () const
{
	return pango_layout_get_text (_layout);
}

void
PangoLayout::set_text (std::string const& t)
{
	pango_layout_set_text (_layout, t.c_str (), (int) t.size ());
}

void
PangoLayout::set_markup (std::string const& m)
{
	pango_layout_set_markup (_layout, m.c_str (), (int) m.size ());
}

void
PangoLayout::show_in_cairo_context (Cairo::Context& cr)
{
	// The layout may have been made for another context, so it takes on this one's transformation
	// and font options before it is drawn.
	pango_cairo_update_layout (cr.cobj (), _layout);
	pango_cairo_show_layout (cr.cobj (), _layout);
}

void
PangoLayout::layout_cairo_path (Cairo::Context& cr)
{
	pango_cairo_update_layout (cr.cobj (), _layout);
	pango_cairo_layout_path (cr.cobj (), _layout);
}

void
PangoLayout::set_width (double pixels)
{
	// 10.5 pixels become 10752 units; -5 pixels give -5120, which the test below turns into -1.
	double units = std::trunc (pixels * PANGO_SCALE);
	if (!(units >= -1)) { /* also NaN: no width */
		units = -1;
	}
	// Converting a double beyond the range of int is undefined, so huge widths stop at INT_MAX.
	pango_layout_set_width (_layout, units > INT_MAX ? INT_MAX : (int) units);
}

int
PangoLayout::get_width () const
{
	return pango_layout_get_width (_layout);
}

void
PangoLayout::set_ellipsize (int mode)
{
	pango_layout_set_ellipsize (_layout, (PangoEllipsizeMode) checked (mode, PANGO_ELLIPSIZE_END, "ellipsize mode"));
}

int
PangoLayout::get_ellipsize () const
{
	return (int) pango_layout_get_ellipsize (_layout);
}

bool
PangoLayout::is_ellipsized () const
{
	return pango_layout_is_ellipsized (_layout);
}

void
PangoLayout::set_alignment (int a)
{
	pango_layout_set_alignment (_layout, (PangoAlignment) checked (a, PANGO_ALIGN_RIGHT, "alignment"));
}

int
PangoLayout::get_alignment () const
{
	return (int) pango_layout_get_alignment (_layout);
}

void
PangoLayout::set_wrap (int mode)
{
	pango_layout_set_wrap (_layout, (PangoWrapMode) checked (mode, PANGO_WRAP_WORD_CHAR, "wrap mode"));
}

int
PangoLayout::get_wrap () const
{
	return (int) pango_layout_get_wrap (_layout);
}

bool
PangoLayout::is_wrapped () const
{
	return pango_layout_is_wrapped (_layout);
}

} // namespace LuaCairo
