/* The shadings of a clip's source outside the clip: hit at any height up to
 * twice the handle radius past the boundary edge, a bounding box that holds
 * the handle and that grab zone without running past the canvas's largest
 * coordinate, and the handle drawn in the outline colour even on a
 * zero-wide shading. */

#include <gtest/gtest.h>

#include "canvas/canvas.h"

#include "config/ui_config.h"
#include "midi/end_boundary_rect.h"
#include "midi/start_boundary_rect.h"

namespace {

using VelmorCanvas::Duple;
using VelmorCanvas::Rect;

/* sets the GUI scale for one case and puts the old one back */
struct Scale {
	explicit Scale (double s) : was (UIConfiguration::instance ().get_font_scale ()) { UIConfiguration::instance ().set_font_scale ((int32_t) (102400 * s)); }
	~Scale () { UIConfiguration::instance ().set_font_scale (was); }
	int32_t was;
};

/* the number of fully opaque pixels of the colour given in a column range */
int
opaque_in (VelmorCanvas::ImageCanvas& c, int x0, int x1, uint32_t rgba)
{
	c.render_all ();
	Cairo::RefPtr<Cairo::ImageSurface> s = c.surface ();
	s->flush ();
	int n = 0;
	unsigned char const* data = s->get_data ();
	for (int y = 0; y < s->get_height (); ++y) {
		for (int x = x0; x < x1; ++x) {
			unsigned char const* p = data + y * s->get_stride () + 4 * x; /* B G R A */
			n += p[3] == 255 && p[2] == ((rgba >> 24) & 0xff) && p[1] == ((rgba >> 16) & 0xff) && p[0] == ((rgba >> 8) & 0xff);
		}
	}
	return n;
}

} // namespace

TEST (BoundaryRect, GrabZoneIsTwiceTheHandleRadiusPastTheEdgeAtAnyHeight)
{
	VelmorCanvas::ImageCanvas c (600, 200);
	StartBoundaryRect* start = new StartBoundaryRect (c.root ());
	EndBoundaryRect* end = new EndBoundaryRect (c.root ());
	start->set (Rect (0, 50, 100, 150));
	end->set (Rect (300, 50, 600, 150));

	struct Case {
		double scale;
		BoundaryRect* item;
		Duple p;
		bool covered;
	};
	const Case cases[] = {
		{ 1, start, Duple (119.9, 100), true },  { 1, start, Duple (120, 100), false },
		{ 1, start, Duple (-50, 100), true },    { 1, start, Duple (110, -400), true },
		{ 1, start, Duple (110, 900), true },    { 2, start, Duple (139.9, 100), true },
		{ 2, start, Duple (140, 100), false },   { 1, end, Duple (280.1, 100), true },
		{ 1, end, Duple (280, 100), false },     { 1, end, Duple (5000, 100), true },
		{ 1, end, Duple (290, -400), true },     { 2, end, Duple (260.1, 100), true },
		{ 2, end, Duple (260, 100), false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE ((k.item == start ? "start at " : "end at ") + std::to_string (k.p.x) + "," + std::to_string (k.p.y) + " scale " + std::to_string (k.scale));
		Scale s (k.scale);
		EXPECT_EQ (k.covered, k.item->covers (k.p));
	}
}

TEST (BoundaryRect, BoundingBoxHoldsTheHandleAndStopsAtTheLargestCoordinate)
{
	VelmorCanvas::ImageCanvas c (600, 200);
	StartBoundaryRect* start = new StartBoundaryRect (c.root ());
	EndBoundaryRect* end = new EndBoundaryRect (c.root ());
	start->set_outline_width (4);
	end->set_outline_width (4);

	{
		Scale s (1);
		start->set (Rect (0, 50, 100, 150));
		end->set (Rect (300, 50, 600, 150));
		/* the grab zone (20) is wider than handle and outline (14) at this outline */
		EXPECT_GE (start->bounding_box ().x1, 121);
		EXPECT_LE (end->bounding_box ().x0, 280);
	}
	{
		Scale s (1);
		start->set_outline_width (15);
		end->set_outline_width (15);
		/* a wide outline makes the handle reach past the grab zone */
		EXPECT_DOUBLE_EQ (126, start->bounding_box ().x1) << "handle, outline and one more pixel";
		EXPECT_DOUBLE_EQ (275, end->bounding_box ().x0) << "handle and outline";
	}
	{
		Scale s (1);
		start->set (Rect (0, 50, VelmorCanvas::COORD_MAX, VelmorCanvas::COORD_MAX));
		end->set (Rect (300, 50, VelmorCanvas::COORD_MAX, VelmorCanvas::COORD_MAX));
		EXPECT_EQ (VelmorCanvas::COORD_MAX, start->bounding_box ().x1);
		EXPECT_EQ (VelmorCanvas::COORD_MAX, start->bounding_box ().y1);
		EXPECT_EQ (VelmorCanvas::COORD_MAX, end->bounding_box ().x1);
		EXPECT_EQ (VelmorCanvas::COORD_MAX, end->bounding_box ().y1);
	}
}

TEST (BoundaryRect, HandleOfAZeroWideStartIsDrawnInTheOutlineColour)
{
	Scale s (1);
	VelmorCanvas::ImageCanvas c (200, 200);
	c.set_background_color (0x00000000);
	StartBoundaryRect* start = new StartBoundaryRect (c.root ());
	start->set_fill_color (0x0000ffff);
	start->set_outline_color (0xff0000ff);
	start->set (Rect (0, 20, 0, 180));
	EXPECT_GT (opaque_in (c, 0, 10, 0xff0000ff), 100) << "a half disc on the left border";
	EXPECT_EQ (0, opaque_in (c, 12, 200, 0xff0000ff)) << "no wider than its radius";
}
