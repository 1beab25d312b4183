#pragma once

/* A text layout a script draws with (Cairo.PangoLayout): made for a drawing
 * context and a font description, shown in any context later on. */

#include <string>

#include <cairomm/context.h>
#include <pango/pango-layout.h>

namespace LuaCairo {

// Owned by the script that made it (the Lua binding frees it); GUI thread, in
// a script's drawing callback.
class PangoLayout
{
public:
	PangoLayout (Cairo::Context& cr, std::string const& font);
	~PangoLayout ();
	PangoLayout (PangoLayout const&) = delete;
	PangoLayout& operator= (PangoLayout const&) = delete;

	// the laid-out text's size, in pixels
	void get_pixel_size (int& width, int& height) const;
	std::string get_text () const;
	void set_text (std::string const&);
	void set_markup (std::string const&);
	/* lays the text out for `cr` and draws it at the current point */
	void show_in_cairo_context (Cairo::Context& cr);
	/* lays the text out for `cr` and adds its outlines to the path */
	void layout_cairo_path (Cairo::Context& cr);
	/* in pixels: the layout's width in Pango units, truncated */
	void set_width (double pixels);
	// in Pango units (pixels times PANGO_SCALE), -1 when unset
	int get_width () const;

	// The modes are Pango's enumerations as numbers; a number outside them throws
	// std::invalid_argument.
	void set_ellipsize (int mode);
	int get_ellipsize () const;
	bool is_ellipsized () const;
	void set_alignment (int alignment);
	int get_alignment () const;
	void set_wrap (int mode);
	int get_wrap () const;
	bool is_wrapped () const;

private:
	::PangoLayout* _layout;
};

} // namespace LuaCairo
