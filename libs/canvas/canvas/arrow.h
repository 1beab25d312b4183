/* A vertical line with optional arrow heads at either end. */
#pragma once

#include "canvas/container.h"

namespace VelmorCanvas {

class Line;
class Polygon;

/* A vertical line with an arrow head at either end (each shown or not, pointing
 * out or in); the line and heads are the arrow's own items. */
class Arrow : public Container
{
public:
	explicit Arrow (Canvas*);
	explicit Arrow (Item* parent);

	/* Head 0 is at (x, y0), head 1 at (x, y1). */
	void set_show_head (int which, bool);
	void set_head_outward (int which, bool);
	void set_head_height (int which, Distance);
	void set_head_width (int which, Distance);
	bool head_shown (int which) const;

	void set_x (Coord);
	void set_y0 (Coord);
	void set_y1 (Coord);
	Coord x () const;
	Coord y0 () const;
	Coord y1 () const;

	void set_color (Color);
	void set_outline_width (Distance);
	bool covers (Duple const&) const override;

	Line* line () const { return _line; }

private:
	void setup ();
	void setup_polygon (int which);

	struct Head {
		Polygon* polygon;
		bool show;
		bool outward;
		Distance height;
		Distance width;
	};
	Head _heads[2];
	Line* _line;
};

} // namespace VelmorCanvas
