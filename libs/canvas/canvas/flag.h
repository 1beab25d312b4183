/* A flag: a pole with a labelled box, as used for markers on a timeline. */
#pragma once

#include <string>

#include <pangomm/fontdescription.h>

#include "canvas/container.h"

namespace VelmorCanvas {

class Line;
class Rectangle;
class Text;

/* A marker's flag: a pole and a labelled box, both owned by the flag. */
class Flag : public Container
{
public:
	/* `invert` hangs the box at the bottom of the pole instead of the top. */
	Flag (Item* parent, Distance height, Color outline_color, Color fill_color, Duple position, bool invert = false);

	void set_text (std::string const&);
	std::string text () const;
	void set_height (Distance);
	Distance flag_height () const { return _height; }
	void set_font_description (Pango::FontDescription const&);
	Pango::FontDescription font_description () const;
	void set_outline_color (Color);
	void set_fill_color (Color);
	/* Width of the labelled box. */
	double width () const;
	bool covers (Duple const&) const override;

private:
	void setup_geometry ();

	Distance _height;
	bool _invert;
	Line* _line;
	Rectangle* _rectangle;
	Text* _text;
};

} // namespace VelmorCanvas
