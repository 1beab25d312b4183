#pragma once

/* One controller lane of a piano roll, below its note rows: the band the
 * region views draw the parameter's line (or, for velocity, the lollipops)
 * in, and at the left, over the keyboard's column, the parameter's name, a
 * close icon and, but for velocity, a "Clear" button. The band scrolls with
 * the notes, the header stays put. GUI thread only. */

#include "noktal/parameter.h"

#include "midi/pianoroll.h"

namespace VelmorCanvas {
class Button;
class Container;
class Icon;
class Item;
class Line;
class Rectangle;
class Text;
}

// Made by the piano roll when a controller is chosen from its "A" menu and
// owned by it until the lane is closed; the lane's views draw in its band.
class Pianoroll::AutomationLane
{
public:
	/* the band in `parent` (the data group), the header on the canvas root */
	AutomationLane (Noktal::Parameter const&, Pianoroll const&, VelmorCanvas::Item* parent, unsigned int);
	~AutomationLane ();
	AutomationLane (AutomationLane const&) = delete;
	AutomationLane& operator= (AutomationLane const&) = delete;

	/* lanes alternate a lighter and the plain fill, the top one lighter */
	void deduce_color (unsigned int index);
	/* the band at `y` (in the data group) and the header at `header_y`
	 * (on the root), both `h` high */
	void place (double y, double header_y, double h);

	Noktal::Parameter const& parameter () const { return _parameter; }
	double y () const { return _y; }
	double height () const { return _height; }

	VelmorCanvas::Rectangle* rect;
	VelmorCanvas::Container* label_group;
	VelmorCanvas::Text* label;
	VelmorCanvas::Line* separator;
	VelmorCanvas::Icon* close_icon;
	/* none for velocity */
	VelmorCanvas::Button* clear_button;

private:
	Noktal::Parameter _parameter;
	double _header_width;
	double _y;
	double _height;
};
