/* A line (or lines) of text. */
#pragma once

#include <map>
#include <string>

#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>

#include "canvas/item.h"

namespace VelmorCanvas {

/* Text drawn with its top-left corner at the item's origin. The item's height
 * is the line height of its font (the same for every text in that font, taken
 * from a height map shared by all texts), so labels line up whatever their
 * letters. */
class Text : public Item
{
public:
	explicit Text (Canvas*);
	explicit Text (Item* parent);
	~Text () override;

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;

	void set (std::string const&);
	std::string const& text () const { return _text; }
	void set_font_description (Pango::FontDescription const&);
	Pango::FontDescription font_description () const;
	void set_color (Color);
	Color color () const { return _color; }
	void set_alignment (Pango::Alignment);
	Pango::Alignment alignment () const { return _alignment; }
	/* Width for alignment (0: the text's own width). */
	void set_width (Distance);
	/* Never draw wider than this (the rest is clipped); COORD_MAX: no limit. */
	void clamp_width (Distance);
	Distance clamped_width () const { return _clamped_width; }
	/* A thin contrasting outline around the letters. */
	void set_outline (bool yn, Color = 0x000000ff);
	/* Wrap the text into the clamp width instead of clipping it. */
	void set_wrap (bool);

	/* Size of the drawn text (width clamped). */
	double text_width () const;
	double text_height () const;

	/* Forget the cached font heights (after a font scale change). */
	static void drop_height_maps ();
	/* Line height of a font, from the height map. */
	static double font_height (Pango::FontDescription const&, Glib::RefPtr<Pango::Context> const&);

private:
	void ensure_layout () const;
	void changed ();

	std::string _text;
	Pango::FontDescription* _font = nullptr;
	Color _color = 0x000000ff;
	Pango::Alignment _alignment = Pango::ALIGN_LEFT;
	Distance _width = 0;
	Distance _clamped_width = COORD_MAX;
	bool _outline = false;
	Color _outline_color = 0x000000ff;
	bool _wrap = false;
	mutable Glib::RefPtr<Pango::Layout> _layout;
	mutable double _text_width = 0;
	mutable double _text_height = 0;
	mutable bool _need_layout = true;

	static std::map<std::string, double> _height_maps;
};

/* A text that follows the pointer at an offset, kept inside the visible
 * area of the canvas. */
class TrackingText : public Text
{
public:
	explicit TrackingText (Canvas*);
	explicit TrackingText (Item* parent);

	void show_and_track (bool track_x, bool track_y);
	void set_offset (Duple const&);
	void set_x_offset (double);
	void set_y_offset (double);
	Duple offset () const { return _offset; }

private:
	void init ();
	void pointer_motion (Duple const& window_point);
	void reposition ();

	bool _track_x;
	bool _track_y;
	Duple _offset;
	sigc::connection _motion;
};

} // namespace VelmorCanvas
