/*
 * Draws canvas items into in-memory canvases and compares the resulting pixels, hit tests and
 * layout numbers with values worked out by hand. The single-item tests share a fixture holding a
 * blank, already drawn canvas, so a test adds or changes items, calls render_damage and reads
 * pixels back. The tests of LollipopGroup and of polygons drawn from a picture mostly use two
 * canvases, one drawn plainly as the reference and one through the path under test, and measure
 * the largest channel difference between them. Image tests also run worker threads and then drain
 * the GLib main context, because a buffer put from another thread is applied there.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <gtest/gtest.h>


#include "canvas/arrow.h"
#include "canvas/canvas.h"
#include "canvas/circle.h"
#include "canvas/container.h"
#include "canvas/curve.h"
#include "canvas/flag.h"
#include "canvas/image.h"
#include "canvas/line.h"
#include "canvas/line_set.h"
#include "canvas/lollipop.h"
#include "canvas/lollipop_group.h"
#include "canvas/note.h"
#include "canvas/poly_line.h"
#include "canvas/polygon.h"
#include "canvas/rect_set.h"
#include "canvas/rectangle.h"
#include "canvas/ruler.h"
#include "canvas/scroll_group.h"
#include "canvas/table.h"
#include "canvas/text.h"

#include <thread>

using namespace VelmorCanvas;

namespace {

// Two colour layouts meet in these tests. Items take red, green, blue, alpha from the high byte
// down, while pixels read back have alpha first. The same number can therefore mean two colours:
// 0xff0000ff given to set_fill_color paints red, but compared with a pixel it is BLUE.
const uint32_t WHITE = 0xffffffff;
const uint32_t RED = 0xffff0000;   /* as ImageCanvas::pixel reports: ARGB */
const uint32_t GREEN = 0xff00ff00;
const uint32_t BLUE = 0xff0000ff;
const uint32_t BLACK = 0xff000000;

struct CanvasRender : public ::testing::Test {
	// Drawing once here puts the background into the pixels and uses up the damage of the empty
	// canvas, so a later render_damage draws just what the test itself changed.
	CanvasRender () : canvas (200, 100)
	{
		canvas.set_background_color (0xffffffff);
		canvas.render_all ();
	}
	ImageCanvas canvas;
};

// Counts exact matches in a half-open area: x1 and y1 are left out and fractions are cut off by
// the casts. An antialiased pixel that is slightly off the colour does not count. The area has to
// lie within the canvas, as pixels are read without a bounds check here.
int
count_pixels (ImageCanvas& c, uint32_t colour, Rect r)
{
	int n = 0;
	for (int y = (int) r.y0; y < (int) r.y1; ++y) {
		for (int x = (int) r.x0; x < (int) r.x1; ++x) {
			if (c.pixel (x, y) == colour) {
				++n;
			}
		}
	}
	return n;
}

} // namespace

TEST_F (CanvasRender, RectangleFillAndInsideOutline)
{
	Rectangle* r = new Rectangle (canvas.root (), Rect (10, 10, 20, 20));
	r->set_fill_color (0xff0000ff);
	r->set_outline_color (0x0000ffff);
	canvas.render_damage ();

	/* outline is inside [10, 20): pixels 10 and 19 are edge, 11..18 fill */
	EXPECT_EQ (canvas.pixel (10, 10), BLUE);
	// The rectangle covers pixels 10 to 19 in both directions, so its last edge pixel is 19, and
	// 20 is already background.
	EXPECT_EQ (canvas.pixel (19, 19), BLUE);
	EXPECT_EQ (canvas.pixel (15, 15), RED);
	EXPECT_EQ (canvas.pixel (20, 15), WHITE);
	EXPECT_EQ (canvas.pixel (9, 15), WHITE);
	// Ten pixels a side less one outline pixel at each end leaves 8 by 8 of fill. Counting over
	// the whole canvas also catches fill that strays outside the rectangle.
	EXPECT_EQ (count_pixels (canvas, RED, Rect (0, 0, 200, 100)), 8 * 8);

	/* only some edges */
	r->set_outline_what (Rectangle::LEFT | Rectangle::RIGHT);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (10, 15), BLUE);
	EXPECT_EQ (canvas.pixel (19, 15), BLUE);
	// (15, 10) lies on the top edge, which has no outline now, so the fill has to reach up to it.
	EXPECT_EQ (canvas.pixel (15, 10), RED);

	// With nothing left to draw, the change must still damage the old extent, or the former
	// rectangle would stay in the pixels. All 20000 pixels have to be background again.
	r->set_outline (false);
	r->set_fill (false);
	canvas.render_damage ();
	EXPECT_EQ (count_pixels (canvas, WHITE, Rect (0, 0, 200, 100)), 200 * 100);
}

TEST_F (CanvasRender, PositionsNestAndHiddenItemsDoNotDraw)
{
	// Positions add up along the parents: the group at (50, 20) and the rectangle's corner at (5,
	// 5) give window pixel (55, 25). The far corner, 15 + 50 and 15 + 20, is the first pixel
	// outside.
	Container* g = new Container (canvas.root (), Duple (50, 20));
	Rectangle* r = new Rectangle (g, Rect (5, 5, 15, 15));
	r->set_outline (false);
	r->set_fill_color (0x00ff00ff);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (55, 25), GREEN);
	EXPECT_EQ (canvas.pixel (64, 34), GREEN);
	EXPECT_EQ (canvas.pixel (65, 35), WHITE);
	EXPECT_EQ (r->item_to_window (Duple (5, 5)), Duple (55, 25));
	EXPECT_EQ (r->canvas_to_item (Duple (55, 25)), Duple (5, 5));

	// move takes an offset, not a new position: the group goes from x 50 to 60 and the child's
	// left edge from 55 to 65. Both the old and the new place need damage, hence the check for
	// white at the old corner.
	g->move (Duple (10, 0));
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (55, 25), WHITE) << "old place was redrawn";
	EXPECT_EQ (canvas.pixel (65, 25), GREEN);

	g->hide ();
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (65, 25), WHITE);
	g->show ();
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (65, 25), GREEN);

	// The rectangle is not deleted by hand; removing the group has to take its child off the
	// canvas too and damage the area the child covered.
	delete g;
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (65, 25), WHITE) << "deleting a group redraws its area";
}

TEST_F (CanvasRender, DamageCoversOnlyChangedItems)
{
	std::vector<Rectangle*> rs;
	for (int i = 0; i < 10; ++i) {
		// Rectangles 10 wide stand 20 apart, so the damage of one, even grown by a little margin,
		// does not touch its neighbours.
		Rectangle* r = new Rectangle (canvas.root (), Rect (i * 20, 0, i * 20 + 10, 10));
		r->set_fill_color (0xff0000ff);
		rs.push_back (r);
	}
	// The ten new rectangles have left damage behind. Drawing everything clears it, so that the
	// single entry checked below can come from the colour change alone.
	canvas.render_all ();
	// The fourth rectangle spans x 60 to 70. Its damage must contain that span yet stay under 20
	// wide, which leaves room for an outline margin but not for a redraw of the row.
	rs[3]->set_fill_color (0x00ff00ff);
	ASSERT_EQ (canvas.damage ().size (), 1u);
	Rect d = canvas.damage ()[0];
	EXPECT_LE (d.x0, 60);
	EXPECT_GE (d.x1, 70);
	EXPECT_LT (d.width (), 20) << "damage is the item's extent, not the canvas";
	canvas.render_damage ();
	// items_rendered is read straight after render_damage, so it tells of that drawing: one item
	// out of ten.
	EXPECT_EQ (canvas.items_rendered, 1u) << "only the damaged item was drawn";
	EXPECT_EQ (canvas.pixel (65, 5), GREEN);
	EXPECT_EQ (canvas.pixel (45, 5), RED);
}

// Deleting many children of a blocked group must not add damage piece by piece. Unblocking adds
// one rectangle around everything that changed, here from x 0 to the end of the last child at 19 *
// 10 + 5 = 195.
TEST_F (CanvasRender, BlockedChangeNotificationsDamageOnce)
{
	Container* g = new Container (canvas.root ());
	std::vector<Rectangle*> rs;
	for (int i = 0; i < 20; ++i) {
		Rectangle* r = new Rectangle (g, Rect (i * 10, 0, i * 10 + 5, 5));
		r->set_fill_color (0xff0000ff);
		rs.push_back (r);
	}
	canvas.render_all ();
	g->block_change_notifications ();
	for (Rectangle* r : rs) {
		delete r;
	}
	EXPECT_TRUE (canvas.damage ().empty ()) << "held back while blocked";
	g->unblock_change_notifications ();
	ASSERT_EQ (canvas.damage ().size (), 1u);
	EXPECT_LE (canvas.damage ()[0].x0, 0);
	EXPECT_GE (canvas.damage ()[0].x1, 195);
	canvas.render_damage ();
	// The last and the first rectangle covered these two pixels, so both ends of the joined damage
	// are seen to be redrawn.
	EXPECT_EQ (canvas.pixel (192, 2), WHITE);
	EXPECT_EQ (canvas.pixel (2, 2), WHITE);
}

// The probe (30, 30) lies in the overlap of the two squares, 25 to 50 in both directions, so its
// colour tells which one is on top. A newly made item starts above its older siblings.
TEST_F (CanvasRender, StackingOrder)
{
	Rectangle* a = new Rectangle (canvas.root (), Rect (0, 0, 50, 50));
	a->set_fill_color (0xff0000ff);
	Rectangle* b = new Rectangle (canvas.root (), Rect (25, 25, 75, 75));
	b->set_fill_color (0x0000ffff);
	a->set_outline (false);
	b->set_outline (false);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (30, 30), BLUE);
	a->raise_to_top ();
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (30, 30), RED);
	a->lower_to_bottom ();
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (30, 30), BLUE);
	// After a went to the bottom the order is a, b. Lowering b by one step swaps the two and puts
	// a on top again.
	b->lower (1);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (30, 30), RED);
}

TEST_F (CanvasRender, LinesPolygonsAndCircles)
{
	Line* l = new Line (canvas.root ());
	l->set (Duple (10, 5), Duple (10, COORD_MAX));
	l->set_outline_color (0x000000ff);
	Polygon* p = new Polygon (canvas.root ());
	// The triangle narrows downwards: at y 40 it is 10 wide, from x 65 to 75. (52, 40) is thus
	// inside its bounding box but outside its shape, which tells a real shape test from a box
	// test, both for drawing and for covers.
	p->set ({ Duple (50, 10), Duple (90, 10), Duple (70, 50) });
	p->set_fill_color (0x00ff00ff);
	p->set_outline (false);
	Circle* c = new Circle (canvas.root ());
	c->set_center (Duple (150, 50));
	c->set_radius (20);
	c->set_fill_color (0x0000ffff);
	c->set_outline (false);
	canvas.render_damage ();

	EXPECT_EQ (canvas.pixel (10, 50), BLACK) << "a 1 px vertical line covers exactly one column";
	EXPECT_EQ (canvas.pixel (10, 99), BLACK) << "COORD_MAX runs to the bottom";
	EXPECT_EQ (canvas.pixel (9, 50), WHITE);
	EXPECT_EQ (canvas.pixel (11, 50), WHITE);
	EXPECT_EQ (canvas.pixel (70, 20), GREEN);
	EXPECT_EQ (canvas.pixel (52, 40), WHITE);
	EXPECT_EQ (canvas.pixel (150, 50), BLUE);
	EXPECT_EQ (canvas.pixel (150, 75), WHITE);

	EXPECT_TRUE (p->covers (Duple (70, 20)));
	EXPECT_FALSE (p->covers (Duple (52, 40)));
	EXPECT_TRUE (c->covers (Duple (160, 50)));
	// (170, 70) is the corner of the circle's bounding box, about 28 from the centre with a radius
	// of 20, so a hit test by box alone would fail here.
	EXPECT_FALSE (c->covers (Duple (170, 70)));
	// The line is hit one pixel beside its own column, so there is some tolerance, and at y 500,
	// far below the window, because it runs to COORD_MAX.
	EXPECT_TRUE (l->covers (Duple (11, 500)));
	EXPECT_FALSE (l->covers (Duple (20, 50)));
}

TEST_F (CanvasRender, PolyLineStepsAndFill)
{
	PolyLine* pl = new PolyLine (canvas.root ());
	// A sloped line between the first two points would pass y 50 at x 50, so (50, 70) would be
	// filled. Stepping keeps the line at y 80 up to x 100, which makes that pixel white.
	pl->set ({ Duple (0, 80), Duple (100, 20), Duple (200, 20) });
	pl->set_steps (true);
	pl->set_fill (true);
	// The fill reaches from the line down to this y, the canvas's bottom. Without an outline, the
	// probes see the fill alone.
	pl->set_fill_y1 (100);
	pl->set_fill_color (0x00ff00ff);
	pl->set_outline (false);
	canvas.render_damage ();
	/* stepped: the value 80 holds until x = 100 */
	EXPECT_EQ (canvas.pixel (50, 70), WHITE);
	EXPECT_EQ (canvas.pixel (50, 90), GREEN);
	EXPECT_EQ (canvas.pixel (150, 30), GREEN);
	EXPECT_EQ (canvas.pixel (150, 10), WHITE);

	// The threshold is a distance in pixels from the line: (50, 82) is 2 away from the step at y
	// 80 and counts as a hit, (50, 60) is 20 away and does not. The fill plays no part, since the
	// probes sit near or above the line.
	pl->set_covers_threshold (3);
	EXPECT_TRUE (pl->covers (Duple (50, 82)));
	EXPECT_TRUE (pl->covers (Duple (100, 50))) << "the vertical step is part of the line";
	EXPECT_FALSE (pl->covers (Duple (50, 60)));

	size_t n = pl->n_points ();
	pl->pop_back ();
	EXPECT_EQ (pl->n_points (), n - 1);
}

// Four points make three segments of 8 steps, and the last point closes the list: 3 * 8 + 1 = 25.
// Given point k therefore lands at index 8 * k, as out[8] and in[1] show.
TEST_F (CanvasRender, CurvesInterpolateThroughTheirPoints)
{
	Points in = { Duple (0, 50), Duple (50, 10), Duple (100, 50), Duple (150, 90) };
	Points out;
	Curve::interpolate (in, 8, out);
	ASSERT_EQ (out.size (), 3u * 8 + 1);
	EXPECT_EQ (out.front (), in.front ());
	EXPECT_EQ (out[8], in[1]) << "the curve passes through the given points";
	EXPECT_EQ (out.back (), in.back ());
	// With the given x rising, the interpolated x may not turn back, or the curve would fold over
	// itself between two points.
	for (size_t i = 1; i < out.size (); ++i) {
		EXPECT_GE (out[i].x, out[i - 1].x);
	}

	FramedCurve* fc = new FramedCurve (canvas.root ());
	fc->set_points_per_segment (3);
	// The first point is not on the curve: its y, 80, is the base of the frame. The curve runs
	// along y 40 from x 0 to 100, so the fill lies between y 40 and 80.
	fc->set ({ Duple (0, 80), Duple (0, 40), Duple (100, 40) });
	fc->set_fill_color (0xff0000ff);
	fc->set_outline (false);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (50, 60), RED) << "filled between the curve and the frame's base";
	EXPECT_EQ (canvas.pixel (50, 30), WHITE);
	EXPECT_EQ (canvas.pixel (50, 85), WHITE);
	/* a pointer takes it where it is drawn: the filled area, not only its curve */
	EXPECT_TRUE (fc->covers (Duple (50, 60)));
	EXPECT_TRUE (fc->covers (Duple (50, 41)));
	EXPECT_FALSE (fc->covers (Duple (50, 30)));
	EXPECT_FALSE (fc->covers (Duple (50, 85)));
	// Beyond the last curve point at x 100 there is no area to hit, although y 60 lies within the
	// filled band.
	EXPECT_FALSE (fc->covers (Duple (110, 60)));
	/* reaching billions of pixels past the window (a tempo's last section
	 * at the closest zoom), and from as far before it: still drawn where
	 * it is seen */
	for (double from : { 0.0, -4294967288.0 }) {
		// Such ends lie far outside the fixed-point range in which cairo keeps path coordinates.
		// The visible part of the shape is still a plain band from y 40 to 80 across the window,
		// so the same probes hold for both starts.
		fc->set ({ Duple (from, 80), Duple (from, 40), Duple (4294967288.0, 40) });
		canvas.render_damage ();
		EXPECT_EQ (canvas.pixel (50, 60), RED) << from;
		EXPECT_EQ (canvas.pixel (150, 60), RED) << from;
		EXPECT_EQ (canvas.pixel (50, 30), WHITE) << from;
	}
	// The band now spans the window's whole width at the heights probed next, so it is taken out
	// of the picture before the cross-fade is tested.
	fc->hide ();

	XFadeCurve* xf = new XFadeCurve (canvas.root (), XFadeCurve::Start);
	// The two lines cross at (155, 50). At x 180 they are at about y 21 and 79 and at x 125 at
	// about 84 and 16, so y 50 lies between them in both places. (155, 20) is far above the
	// crossing and stays white.
	xf->set_inout ({ Duple (120, 90), Duple (190, 10) }, { Duple (120, 10), Duple (190, 90) });
	xf->set_fill_color (0x0000ffff);
	xf->set_outline (false);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (180, 50), BLUE) << "between the two curves";
	EXPECT_EQ (canvas.pixel (125, 50), BLUE);
	EXPECT_EQ (canvas.pixel (155, 20), WHITE);
}

// Height belongs to the font, not to the letters: "ace" has no ascenders or descenders while "Qjy"
// has both, and still the two items must be equally high, or labels in a row would not line up.
TEST_F (CanvasRender, TextHasConsistentHeightAndClamps)
{
	Text* a = new Text (canvas.root ());
	Text* b = new Text (canvas.root ());
	Pango::FontDescription fd ("Sans 10");
	a->set_font_description (fd);
	b->set_font_description (fd);
	a->set ("ace");
	b->set ("Qjy");
	EXPECT_GT (a->text_width (), 5);
	EXPECT_EQ (a->text_height (), b->text_height ()) << "one line height per font";
	EXPECT_EQ (a->width (), a->text_width ()) << "the item is as wide as its text";
	a->set ("a much longer piece of text here");
	double w = a->text_width ();
	a->clamp_width (40);
	EXPECT_LE (a->text_width (), 40);
	EXPECT_LT (a->text_width (), w);
	a->set_color (0x000000ff);
	a->set_position (Duple (5, 5));
	canvas.render_damage ();
	// The two counts work together: some white left means the area was not painted solid, and less
	// than 40 * 20 white means that glyphs were drawn.
	EXPECT_GT (count_pixels (canvas, WHITE, Rect (5, 5, 45, 20)), 0);
	EXPECT_LT (count_pixels (canvas, WHITE, Rect (5, 5, 45, 25)), 40 * 20) << "some text was drawn";
	// Columns 47 to 199 are 153 wide. The area starts 2 pixels after the clamped end at 5 + 40,
	// which allows for antialiasing at the edge.
	EXPECT_EQ (count_pixels (canvas, WHITE, Rect (47, 0, 200, 40)), 153 * 40) << "clamped text stays inside its width";

	// Font heights are remembered between calls. After dropping them the height is measured anew
	// and has to come out the same.
	double h = Text::font_height (fd, canvas.get_pango_context ());
	Text::drop_height_maps ();
	EXPECT_EQ (Text::font_height (fd, canvas.get_pango_context ()), h);
}

TEST_F (CanvasRender, ArrowFlagLollipop)
{
	Arrow* a = new Arrow (canvas.root ());
	a->set_y0 (0);
	a->set_y1 (COORD_MAX);
	a->set_x (30);
	a->set_show_head (0, true);
	// Head 0 sits at the y0 end with its tip at y 0. With 16 wide and 9 high, it is about 12 wide
	// at y 7, so x 25 is inside the head there, while at y 60 the same column is beside the bare
	// shaft.
	a->set_head_width (0, 16);
	a->set_head_height (0, 9);
	a->set_color (0xff0000ff);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (30, 60), RED);
	EXPECT_EQ (canvas.pixel (25, 7), RED) << "head is 16 wide near its base";
	EXPECT_EQ (canvas.pixel (25, 60), WHITE);
	a->set_x (40);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (30, 60), WHITE);
	EXPECT_EQ (canvas.pixel (40, 60), RED);

	Flag* f = new Flag (canvas.root (), 60, 0x000000ff, 0x0000ffff, Duple (100, 10), false);
	f->set_text ("Patch");
	EXPECT_GT (f->width (), 20);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (100, 60), BLACK) << "pole";
	// The width depends on the font, so the label's area is taken from the item itself, and a
	// modest count of box-coloured pixels is asked for because the text covers part of the box.
	EXPECT_GT (count_pixels (canvas, BLUE, Rect (100, 10, 100 + f->width (), 30)), 10) << "labelled box";

	Lollipop* l = new Lollipop (canvas.root ());
	// Head centre, length and radius: the stick ends at y 30 + 50 = 80 and shows below the head
	// from y 36. (170, 60) is therefore on the stick, drawn in the outline colour.
	l->set (Duple (170, 30), 50, 6);
	l->set_outline_color (0x00ff00ff);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (170, 60), GREEN);
	EXPECT_TRUE (l->covers (Duple (172, 31)));
	EXPECT_FALSE (l->covers (Duple (180, 60)));
}

TEST_F (CanvasRender, LineSetAndRectSet)
{
	// The coordinates are given out of order, 50 before 20, and both lines must draw. The set
	// spans the window, yet a hit needs to be near a line, so that items between the grid lines
	// can still be reached.
	LineSet* ls = new LineSet (canvas.root (), LineSet::Vertical);
	ls->set_extent (COORD_MAX);
	ls->begin_add ();
	ls->add_coord (50, 1, 0xff0000ff);
	ls->add_coord (20, 1, 0x0000ffff);
	ls->end_add ();
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (50, 90), RED);
	EXPECT_EQ (canvas.pixel (20, 10), BLUE);
	EXPECT_EQ (canvas.pixel (35, 10), WHITE);
	EXPECT_FALSE (ls->covers (Duple (35, 10))) << "grid lines do not swallow the space between them";
	ls->clear ();
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (50, 90), WHITE);

	RectSet* rs = new RectSet (canvas.root ());
	rs->begin_add ();
	// The first number is a label handed back by rects, not a place in the order: 63 is added
	// after 64, stays second in the list and paints row 15 over the wider band.
	rs->add_rect (64, Rect (0, 10, COORD_MAX, 20), 0x00ff00ff);
	rs->add_rect (63, Rect (0, 15, COORD_MAX, 16), 0x000000ff);
	rs->end_add ();
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (150, 12), GREEN);
	EXPECT_EQ (canvas.pixel (150, 15), BLACK) << "later additions draw on top";
	ASSERT_EQ (rs->rects ().size (), 2u);
	EXPECT_EQ (rs->rects ()[1].index, 63);
}

namespace {
// Gives major marks from the lower end of the range in steps of 100. It serves the ruler whose
// scale is zero units per pixel, so the count of marks depends on the range alone.
struct TenMetricForEdge : public Ruler::Metric {
	void get_marks (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t upper, int) const override
	{
		for (int64_t p = lower; p <= upper; p += 100) {
			marks.push_back (Ruler::Mark ("x", (double) p, Ruler::Mark::Major));
		}
	}
};
// Rounds the lower end down to a multiple of ten before stepping, so marks stay on round positions
// whatever the range starts at: from 104 the first mark would be 100. Multiples of 50 are major,
// the others minor.
struct TenMetric : public Ruler::Metric {
	void get_marks (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t upper, int) const override
	{
		for (int64_t p = (lower / 10) * 10; p <= upper; p += 10) {
			marks.push_back (Ruler::Mark ("", (double) p, (p % 50) == 0 ? Ruler::Mark::Major : Ruler::Mark::Minor));
		}
	}
};
}

TEST_F (CanvasRender, RulerDrawsMarksFromItsMetric)
{
	TenMetric m;
	m.units_per_pixel = 2.0;
	Ruler* r = new Ruler (canvas.root (), &m, Rect (0, 0, 200, 40));
	r->set_fill_color (0xffffffff);
	r->set_outline_color (0x000000ff);
	// Without edges, a black pixel can come from a mark alone; a line along the top or bottom
	// would spoil the probes near those edges.
	r->set_outline_what (Rectangle::NOTHING);
	r->set_range (100, 500);
	canvas.render_damage ();
	ASSERT_FALSE (r->marks ().empty ());
	EXPECT_EQ (r->marks ().front ().position, 100);
	/* a major mark at 100 (x = 0), 150 (x = 25); minor at 110 (x = 5) */
	EXPECT_EQ (canvas.pixel (25, 5), BLACK) << "major marks run the full height";
	EXPECT_EQ (canvas.pixel (5, 35), BLACK);
	EXPECT_EQ (canvas.pixel (5, 5), WHITE) << "minor marks are shorter";
	r->set_range (110, 510);
	// Marks are looked at without drawing first: a new range has to give new marks by the time
	// they are asked for.
	EXPECT_EQ (r->marks ().front ().position, 110) << "marks follow the range";
}

TEST_F (CanvasRender, ScrollGroupsFollowTheScrollPosition)
{
	// Joining two enumerators with | gives an integer in C++, so the result has to be converted
	// back to the enum type.
	ScrollGroup* hv = new ScrollGroup (canvas.root (), ScrollGroup::ScrollSensitivity (ScrollGroup::ScrollsVertically | ScrollGroup::ScrollsHorizontally));
	ScrollGroup* h = new ScrollGroup (canvas.root (), ScrollGroup::ScrollsHorizontally);
	// A group follows scroll_to after it is registered with the canvas. Both groups get the same
	// scroll position and apply the directions they were made for.
	canvas.add_scroller (*hv);
	canvas.add_scroller (*h);
	Rectangle* a = new Rectangle (hv, Rect (100, 50, 120, 70));
	a->set_fill_color (0xff0000ff);
	a->set_outline (false);
	Rectangle* b = new Rectangle (h, Rect (100, 0, 120, 10));
	b->set_fill_color (0x0000ffff);
	b->set_outline (false);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (110, 60), RED);

	// Scrolling by (50, 20) takes the red square from (100, 50) to (50, 30), and the blue bar from
	// x 100 to 50 with its y unchanged.
	canvas.scroll_to (50, 20);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (110, 60), WHITE);
	EXPECT_EQ (canvas.pixel (60, 40), RED) << "both directions for the hv group";
	EXPECT_EQ (canvas.pixel (60, 5), BLUE) << "only horizontally for the h group";
	EXPECT_EQ (a->item_to_window (Duple (100, 50)), Duple (50, 30));

	// The way back from window to canvas depends on what is under the point: (60, 40) gains (50,
	// 20) through one group, while (60, 5) gains only the 50 through the other.
	EXPECT_EQ (canvas.window_to_canvas (Duple (60, 40)), Duple (110, 60)) << "through the hv group";
	EXPECT_EQ (canvas.window_to_canvas (Duple (60, 5)), Duple (110, 5)) << "through the h group";

	std::vector<Item const*> items;
	canvas.items_at_window_point (Duple (60, 40), items);
	ASSERT_FALSE (items.empty ());
	// The list runs from the bottom up, so the item the user sees on top is the last one.
	EXPECT_EQ (items.back (), a);
	items.clear ();
	a->add_items_at_point (Duple (110, 60), items);
	ASSERT_EQ (items.size (), 1u);
}

// The requested width is the two columns plus the gap, 30 + 5 + 50 = 85, and the height is that of
// the taller child. The second column starts at 30 + 5 = 35.
TEST_F (CanvasRender, TableLaysOutChildren)
{
	Table* t = new Table (canvas.root ());
	Rectangle* a = new Rectangle (canvas.root (), Rect (0, 0, 30, 10));
	Rectangle* b = new Rectangle (canvas.root (), Rect (0, 0, 50, 20));
	t->attach (a, 0, 0, 1, 1, PackShrink, PackShrink);
	t->attach (b, 1, 0, 2, 1, PackShrink, PackShrink);
	t->set_col_spacing (5);
	Distance w, h;
	t->size_request (w, h);
	EXPECT_EQ (w, 85);
	EXPECT_EQ (h, 20);
	EXPECT_EQ (b->position ().x, 35);
	// The children were made under the root; attach moves them under the table.
	EXPECT_EQ (a->parent (), t);
}

TEST_F (CanvasRender, TableExpandsAndFills)
{
	Table* t = new Table (canvas.root ());
	Rectangle* a = new Rectangle (canvas.root (), Rect (0, 0, 20, 10));
	Rectangle* b = new Rectangle (canvas.root (), Rect (0, 0, 20, 10));
	a->set_layout_sensitive (true);
	b->set_layout_sensitive (true);
	t->attach (a, 0, 0, 1, 1, PackOptions (PackExpand | PackFill), PackShrink);
	t->attach (b, 1, 0, 2, 1, PackShrink, PackShrink);
	// The fixed column keeps its 20 of the 100 given, so the expanding one gets 80. With PackFill
	// the first rectangle itself is stretched to that width, not merely its cell.
	t->size_allocate (Rect (0, 0, 100, 10));
	EXPECT_EQ (a->get ().width (), 80) << "the expanding column takes the spare room";
	EXPECT_EQ (b->position ().x, 80);
	EXPECT_EQ (b->get ().width (), 20);
	t->detach (b);
	EXPECT_EQ (b->parent (), nullptr);
	// After detach the rectangle has no parent that could delete it, so the test has to do it.
	delete b;
}

// Each item here has no area, no content, a scale of zero or coordinates at the limits. Drawing
// and hit testing must cope with them and leave the probed background alone.
TEST_F (CanvasRender, DegenerateItemsDrawNothingAndDoNotCrash)
{
	Polygon* p = new Polygon (canvas.root ());
	p->set ({ Duple (1, 1), Duple (5, 5) });
	EXPECT_FALSE (p->covers (Duple (3, 3)));
	Text* t = new Text (canvas.root ());
	EXPECT_TRUE (t->bounding_box ().empty ());
	Image* img = new Image (canvas.root (), Cairo::FORMAT_ARGB32, 0, 0);
	img->put_image (img->get_image ());
	Circle* c = new Circle (canvas.root ());
	c->set_radius (-5);
	EXPECT_TRUE (c->bounding_box ().empty ());
	TenMetricForEdge m;
	m.units_per_pixel = 0;
	Ruler* r = new Ruler (canvas.root (), &m, Rect (0, 0, 100, 20));
	r->set_range (0, 1000);
	LineSet* ls = new LineSet (canvas.root (), LineSet::Horizontal);
	ls->set_extent (COORD_MAX);
	// Both lines are as far outside the window as coordinates go, one on either side, and are
	// added without a begin_add and end_add pair around them.
	ls->add_coord (-COORD_MAX, 1, 0xff0000ff);
	ls->add_coord (COORD_MAX, 1, 0xff0000ff);
	canvas.render_all ();
	// Runs whatever the main context has pending without waiting, until nothing is left. The
	// buffer put into the empty image is handled here.
	while (g_main_context_iteration (nullptr, FALSE)) {
	}
	EXPECT_EQ (canvas.pixel (150, 90), WHITE);
}

TEST_F (CanvasRender, ContainerAlphaAndGradient)
{
	Container* g = new Container (canvas.root ());
	Rectangle* r = new Rectangle (g, Rect (0, 0, 100, 100));
	r->set_outline (false);
	r->set_fill_color (0x000000ff);
	g->set_render_with_alpha (0.5);
	canvas.render_damage ();
	uint32_t p = canvas.pixel (50, 50);
	int grey = p & 0xff;
	// Half of black over white is 127.5; the margin of 3 allows for rounding when the group's
	// layer is blended.
	EXPECT_NEAR (grey, 128, 3);

	Rectangle* q = new Rectangle (canvas.root (), Rect (100, 0, 200, 100));
	q->set_outline (false);
	// The last argument makes the gradient run downwards: the first stop is at the top edge, the
	// second at the bottom. One pixel in from either end the grey is about 4 and about 251, well
	// within the limits below.
	q->set_gradient ({ { 0.0, 0x000000ff }, { 1.0, 0xffffffff } }, true);
	canvas.render_damage ();
	int top = canvas.pixel (150, 1) & 0xff;
	int bottom = canvas.pixel (150, 98) & 0xff;
	EXPECT_LT (top, 20);
	EXPECT_GT (bottom, 235);
}

TEST_F (CanvasRender, NoteVelocityBar)
{
	Note* n = new Note (canvas.root ());
	n->set (Rect (0, 0, 100, 20));
	n->set_fill_color (0xffffffff);
	n->set_outline (false);
	n->set_velocity_color (0x000000ff);
	// The bar fills this share of the note's width: half of 100 puts its end near x 50, so x 25 is
	// inside it and x 75 beyond it.
	n->set_velocity (0.5);
	canvas.render_damage ();
	EXPECT_NE (canvas.pixel (25, 10), WHITE);
	EXPECT_EQ (canvas.pixel (75, 10), WHITE);
	Note::set_show_velocity_bars (false);
	EXPECT_EQ (n->visual_velocity (), 0);
	// The setting is shared by all notes, so it must be turned on again, or it would stay off for
	// tests that run later in the same process. The note has kept its own velocity meanwhile.
	Note::set_show_velocity_bars (true);
	EXPECT_EQ (n->visual_velocity (), 0.5);
}

TEST_F (CanvasRender, ImageTakesPixelsFromAnotherThread)
{
	Image* img = new Image (canvas.root (), Cairo::FORMAT_ARGB32, 10, 10);
	img->set_position (Duple (20, 20));
	std::thread t ([img] {
		auto d = img->get_image ();
		for (int y = 0; y < d->height; ++y) {
			// stride is the length of a row in bytes and may be more than 4 * width, so the row's
			// start is worked out on the byte pointer before the cast.
			uint32_t* row = reinterpret_cast<uint32_t*> (d->data + y * d->stride);
			for (int x = 0; x < d->width; ++x) {
				row[x] = 0xff00ff00;
			}
		}
		img->put_image (d);
	});
	// Joining first makes the next check certain: put_image has returned, and the image still must
	// not show the buffer until the main context has run in this thread.
	t.join ();
	EXPECT_FALSE (img->has_image ()) << "applied in the GUI thread only";
	while (g_main_context_iteration (nullptr, FALSE)) {
	}
	EXPECT_TRUE (img->has_image ());
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (25, 25), GREEN);
	EXPECT_EQ (canvas.pixel (31, 25), WHITE);

	/* a pending buffer for an image deleted before the idle runs is dropped */
	Image* gone = new Image (canvas.root (), Cairo::FORMAT_ARGB32, 4, 4);
	// The buffer is queued and the image is gone before the queue is worked off. Running the loop
	// below would touch a deleted item if the pending work were not dropped with it.
	gone->put_image (gone->get_image ());
	delete gone;
	while (g_main_context_iteration (nullptr, FALSE)) {
	}
}

/* Buffers handed over faster than the GUI thread takes them: the newest is
 * shown, every other one is released, whichever thread let go of it. */
TEST_F (CanvasRender, ImageShowsTheNewestPendingBufferAndReleasesTheOthers)
{
	// Static, so that the destroy function can count without capturing anything, and atomic,
	// because buffers are released on the worker as well as on this thread. It is set to zero by
	// hand since a static is initialised just once, even if the test is repeated.
	static std::atomic<int> released;
	released = 0;
	Image* img = new Image (canvas.root (), Cairo::FORMAT_ARGB32, 10, 10);
	auto put = [img] (uint32_t colour) {
		// Asked for without pixels, the data has its size and stride but leaves the memory to the
		// caller, who supplies both the buffer and the function that frees it.
		std::shared_ptr<Image::Data> d = img->get_image (false);
		d->data = static_cast<uint8_t*> (malloc ((size_t) d->stride * d->height));
		d->destroy = [] (uint8_t* p) {
			free (p);
			++released;
		};
		for (int y = 0; y < d->height; ++y) {
			uint32_t* row = reinterpret_cast<uint32_t*> (d->data + y * d->stride);
			std::fill (row, row + d->width, colour);
		}
		img->put_image (d);
	};
	std::thread t ([&put] {
		put (0xffff0000);
		put (0xff0000ff);
		put (0xff00ff00);
	});
	t.join ();
	// Red is replaced by blue and blue by green while nothing has been taken yet, so two buffers
	// are freed and green is the one waiting.
	EXPECT_EQ (2, released.load ()) << "replaced before they were shown";
	while (g_main_context_iteration (nullptr, FALSE)) {
	}
	canvas.render_damage ();
	EXPECT_EQ (GREEN, canvas.pixel (5, 5));

	std::thread u ([&put] { put (0xff0000ff); });
	u.join ();
	// Blue is now waiting, but green is still on show and must stay alive for redraws. Taking blue
	// frees green, which makes three; deleting the image frees blue, the fourth.
	EXPECT_EQ (2, released.load ()) << "the shown buffer stays until the next is taken";
	while (g_main_context_iteration (nullptr, FALSE)) {
	}
	EXPECT_EQ (3, released.load ());
	canvas.render_damage ();
	EXPECT_EQ (BLUE, canvas.pixel (5, 5));
	delete img;
	EXPECT_EQ (4, released.load ());
}

namespace {

/* Lollipops of many kinds, spaced apart: fills and none, two outline
 * widths, sticks longer and shorter than the head, places within a pixel. */
void
add_spaced_lollipops (Item* parent)
{
	const Color fills[] = { 0xff0000ff, 0x00ff0080, 0x3366ccff };
	for (int i = 0; i < 9; ++i) {
		Lollipop* l = new Lollipop (parent);
		// Heads are at most 12 wide plus their outline and stand about 22 apart, so none overlap.
		// The quarter-pixel shifts make the heads start at different places within a pixel, which
		// matters for pictures that are stamped.
		const double x = 12 + 22 * i + 0.25 * (i % 4);
		const double top = 20 + 3.3 * i;
		// Sticks end at y 70, apart from the fifth: with a length of 3 and a radius of 6 it ends
		// inside its own head.
		const double length = (i == 4) ? 3 : 70 - top;
		l->set (Duple (x, top), length, i == 7 ? 4.5 : 6);
		l->set_outline_color (i % 2 ? 0x000000ff : 0xffaa00ff);
		l->set_outline_width (i % 3 == 2 ? 2 : 1);
		if (i != 5) {
			l->set_fill (true);
			l->set_fill_color (fills[i % 3]);
		}
	}
}

/* the largest difference of one channel between two canvases' pixels */
int
largest_difference (ImageCanvas& a, ImageCanvas& b, int w, int h)
{
	int d = 0;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			const uint32_t p = a.pixel (x, y);
			const uint32_t q = b.pixel (x, y);
			for (int shift = 0; shift < 32; shift += 8) {
				d = std::max (d, std::abs ((int) ((p >> shift) & 0xff) - (int) ((q >> shift) & 0xff)));
			}
		}
	}
	return d;
}

} // namespace

/* A lollipop group draws its lollipops as they draw themselves where they
 * do not overlap; heads stack in the children's order above every stick;
 * hidden ones and other children draw as in a plain container; its
 * lollipops are still found under the pointer one by one. */
TEST (LollipopGroupRender, SamePictureAsSingleLollipops)
{
	ImageCanvas single (220, 100);
	ImageCanvas grouped (220, 100);
	for (ImageCanvas* c : { &single, &grouped }) {
		c->set_background_color (0xffffffff);
	}
	Container* plain = new Container (single.root ());
	// The offset shows that the group adds its own position when it stamps heads, just as a plain
	// container does for its children.
	plain->set_position (Duple (3, 4));
	LollipopGroup* group = new LollipopGroup (grouped.root ());
	group->set_position (Duple (3, 4));
	add_spaced_lollipops (plain);
	add_spaced_lollipops (group);
	single.render_all ();
	grouped.render_all ();
	// A head stamped from a picture may be rounded differently from one drawn directly, so a
	// difference of 2 in a channel of 255 is accepted.
	EXPECT_LE (largest_difference (single, grouped, 220, 100), 2);
	/* one picture per kind of head, not per lollipop: here every head differs */
	EXPECT_EQ (group->n_head_pictures (), 9u);

	/* drawn again (the pictures reused) and only in part: the same */
	single.render_all ();
	grouped.render_all ();
	EXPECT_LE (largest_difference (single, grouped, 220, 100), 2);
	EXPECT_EQ (group->n_head_pictures (), 9u);

	/* hidden lollipops and other items as in a plain container */
	for (Container* c : { plain, static_cast<Container*> (group) }) {
		auto it = c->items ().begin ();
		std::advance (it, 2);
		(*it)->hide ();
		// Shifted by the parent's (3, 4) it covers x 153 to 173. It comes last in the order and
		// lies over the lower end of the eighth stick, so a group drawing it before its lollipops
		// would give another picture.
		Rectangle* r = new Rectangle (c, Rect (150, 60, 170, 80));
		r->set_fill_color (0x00ff00ff);
		r->set_outline (false);
	}
	single.render_all ();
	grouped.render_all ();
	EXPECT_LE (largest_difference (single, grouped, 220, 100), 2);
	EXPECT_EQ (grouped.pixel (160, 70), GREEN);

	/* every lollipop is its own target under the pointer */
	int found = 0;
	for (Item* i : group->items ()) {
		Lollipop* l = dynamic_cast<Lollipop*> (i);
		if (!l || !l->visible ()) {
			continue;
		}
		const Duple at = l->item_to_window (l->top ());
		EXPECT_EQ (grouped.item_at_window_point (at), l);
		++found;
	}
	// Nine lollipops less the hidden one; the rectangle fails the cast and is skipped. The count
	// keeps the loop from passing without having checked anything.
	EXPECT_EQ (found, 8);
}

TEST (LollipopGroupRender, HeadsStackInOrderAboveAllSticks)
{
	ImageCanvas c (100, 100);
	c.set_background_color (0xffffffff);
	LollipopGroup* group = new LollipopGroup (c.root ());
	/* three heads at one place: the last child's shows; a stick from a
	 * later lollipop passing through an earlier head stays under it */
	const Color fills[] = { RED, GREEN, BLUE };
	std::vector<Lollipop*> ls;
	for (int i = 0; i < 3; ++i) {
		Lollipop* l = new Lollipop (group);
		l->set (Duple (50, 20), 60, 8);
		l->set_fill (true);
		// Turns a pixel colour into an item colour: the shift pushes the alpha out at the top and
		// the | puts full alpha at the bottom, so 0xffff0000 becomes 0xff0000ff.
		l->set_fill_color ((fills[i] << 8) | 0xff);
		l->set_outline_color (0x000000ff);
		ls.push_back (l);
	}
	Lollipop* through = new Lollipop (group);
	// Its head is at y 5, above the other three, and its stick runs down through them to y 80.
	// Probes at x 54 look at the heads beside the sticks, probes at (50, 60) at the sticks below
	// the heads.
	through->set (Duple (50, 5), 75, 3);
	through->set_outline_color (0xff00ffff);
	c.render_all ();
	EXPECT_EQ (c.pixel (54, 20), BLUE);
	EXPECT_EQ (c.pixel (50, 60), 0xffff00ff) << "the last stick is on the shared line below the heads";
	EXPECT_EQ (c.pixel (50, 22), BLUE) << "a stick never crosses a head";
	// The first lollipop now tops both orders: its red head covers the others, and its black stick
	// colour is drawn after the magenta.
	ls[0]->raise_to_top ();
	c.render_all ();
	EXPECT_EQ (c.pixel (54, 20), RED);
	/* sticks draw a colour at a time, that of the highest lollipop last */
	EXPECT_EQ (c.pixel (50, 60), BLACK);
	through->raise_to_top ();
	c.render_all ();
	EXPECT_EQ (c.pixel (50, 60), 0xffff00ff);
	/* the same kind of head at the same place within a pixel: one picture */
	EXPECT_EQ (group->n_head_pictures (), 4u);

	/* a faded group draws through its own layer, as a container does */
	group->set_render_with_alpha (0.5);
	c.render_all ();
	const uint32_t p = c.pixel (54, 20);
	EXPECT_NE (p, RED);
	EXPECT_GT ((p >> 16) & 0xff, 200u);
	EXPECT_GT (p & 0xff, 100u) << "half the red over white";
}

/* Crowded lollipops, as a zoomed-out lane has them (a dozen to a pixel,
 * chords on one line): the picture is that of every stick drawn first and
 * then every head, each by itself; a head too big for a stamped picture
 * draws itself. */
TEST (LollipopGroupRender, CrowdedLollipopsSticksUnderHeads)
{
	const int W = 200, H = 100;
	ImageCanvas reference (W, H);
	ImageCanvas grouped (W, H);
	for (ImageCanvas* c : { &reference, &grouped }) {
		c->set_background_color (0xffffffff);
	}
	// The root draws its children in order, so this container puts all the sticks below all the
	// heads, whatever order the lollipops are made in.
	Container* sticks = new Container (reference.root ());
	Container* heads = new Container (reference.root ());
	LollipopGroup* group = new LollipopGroup (grouped.root ());
	const double r = 6;
	for (int i = 0; i < 600; ++i) {
		// Three lollipops share each x and the next three stand 0.4 further right, so heads of
		// radius 6 overlap heavily. The order of blending shows, because half of the fills are
		// translucent.
		const double x = 20 + (i / 3) * 0.4;
		const double top = 30 + (i % 7) * 1.3;
		const double length = 90 - top;
		const Color fill = (i % 2) ? 0xff0000ff : 0x3366cc80;
		/* sticks of one colour (those of two colours draw a colour at a
		 * time, see HeadsStackInOrderAboveAllSticks) */
		const Color outline = 0x000000ff;
		Lollipop* l = new Lollipop (group);
		l->set (Duple (x, top), length, r);
		l->set_fill (true);
		l->set_fill_color (fill);
		l->set_outline_color (outline);
		/* the reference: a stick alone (no head), a head alone (no stick) */
		Lollipop* s = new Lollipop (sticks);
		// Starting one radius lower and shortening the length by as much gives exactly the part of
		// the stick that shows below the head, with the same lower end at y 90.
		s->set (Duple (x, top + r), length - r, 0);
		s->set_outline_color (outline);
		Lollipop* h = new Lollipop (heads);
		// The length equals the radius, so the stick ends at the rim of the head and nothing shows
		// below it.
		h->set (Duple (x, top), r, r);
		h->set_fill (true);
		h->set_fill_color (fill);
		h->set_outline_color (outline);
	}
	reference.render_all ();
	grouped.render_all ();
	EXPECT_LE (largest_difference (reference, grouped, W, H), 2);
	/* drawn again in part, over what is there: the same */
	for (Rect const& part : { Rect (30, 35, 70, 60), Rect (0, 0, 25, 100), Rect (100, 0, 200, 100) }) {
		// The damaged part is drawn over finished pixels. If the old content were not replaced,
		// the translucent heads would be blended twice and come out darker than the reference.
		grouped.request_redraw (part);
		grouped.render_damage ();
		EXPECT_LE (largest_difference (reference, grouped, W, H), 2) << part.x0 << " " << part.y0;
	}

	/* a big head */
	for (Container* c : { heads, static_cast<Container*> (group) }) {
		Lollipop* l = new Lollipop (c);
		// The length of 24 is less than the radius of 26, so no stick shows and the sticks
		// container needs no partner for it. (190, 40) is 20 from the centre and so inside the
		// head.
		l->set (Duple (170, 40), r * 4, 26);
		l->set_fill (true);
		l->set_fill_color (0x00ff00ff);
		l->set_outline_color (0x000000ff);
	}
	reference.render_all ();
	grouped.render_all ();
	EXPECT_LE (largest_difference (reference, grouped, W, H), 2);
	EXPECT_EQ (grouped.pixel (170, 40), GREEN);
	EXPECT_EQ (grouped.pixel (190, 40), GREEN);
}

namespace {

/* draws a group of n lollipops in memory, on a recording, in memory again */
void
draw_on_targets_in_turn (int n)
{
	const int W = 200, H = 100;
	ImageCanvas c (W, H);
	c.set_background_color (0xffffffff);
	LollipopGroup* group = new LollipopGroup (c.root ());
	for (int i = 0; i < n; ++i) {
		Lollipop* l = new Lollipop (group);
		const double top = 20 + (i % 9) * 3.3;
		l->set (Duple (10 + i * 1.7, top), 90 - top, 5);
		l->set_fill (true);
		l->set_fill_color ((i % 2) ? 0xff0000ff : 0x3366cc80);
		l->set_outline_color (0x000000ff);
	}
	c.render_all ();
	std::vector<uint32_t> first;
	for (int y = 0; y < H; ++y) {
		for (int x = 0; x < W; ++x) {
			first.push_back (c.pixel (x, y));
		}
	}
	auto largest_change = [&] () {
		int d = 0;
		for (int y = 0; y < H; ++y) {
			for (int x = 0; x < W; ++x) {
				const uint32_t p = c.pixel (x, y), q = first[y * W + x];
				for (int shift = 0; shift < 32; shift += 8) {
					d = std::max (d, std::abs ((int) ((p >> shift) & 0xff) - (int) ((q >> shift) & 0xff)));
				}
			}
		}
		return d;
	};
	for (int round = 0; round < 2; ++round) {
		/* another kind of target: drawn there, then played back into memory */
		cairo_surface_t* rec = cairo_recording_surface_create (CAIRO_CONTENT_COLOR_ALPHA, nullptr);
		{
			// The true tells the wrapper that it already owns the reference from cairo_create, so
			// it is released once. The inner scope ends the context before the recording is played
			// back.
			Cairo::RefPtr<Cairo::Context> cr (new Cairo::Context (cairo_create (rec), true));
			cr->set_source_rgba (1, 1, 1, 1);
			cr->paint ();
			c.render (Rect (0, 0, W, H), cr);
		}
		Cairo::RefPtr<Cairo::Context> back = Cairo::Context::create (c.surface ());
		// SOURCE replaces the canvas's pixels, alpha included. With the default operator the
		// recording would be blended over the earlier drawing, which could hide a part that was
		// not drawn.
		cairo_set_operator (back->cobj (), CAIRO_OPERATOR_SOURCE);
		cairo_set_source_surface (back->cobj (), rec, 0, 0);
		back->paint ();
		// Cairo wants a surface flushed before its pixels are read directly, which the comparison
		// does next.
		c.surface ()->flush ();
		cairo_surface_destroy (rec);
		EXPECT_LE (largest_change (), 2) << "drawn on a recording, round " << round;
		/* and in memory again */
		c.render_all ();
		EXPECT_LE (largest_change (), 2) << "drawn in memory after it, round " << round;
	}
}

} // namespace

/* The heads' pictures serve a group drawn on targets of different kinds in
 * turn (a window, then memory, then the window again): each drawing is the
 * same picture, with heads stamped one by one and through a layer. */
TEST (LollipopGroupRender, TargetsOfDifferentKindsInTurn)
{
	for (int n : { 12, 100 }) {
		SCOPED_TRACE (n);
		draw_on_targets_in_turn (n);
	}
}

/* The layer the heads are stamped into is kept from one drawing to the
 * next: what one drawing stamped never shows in the next, a smaller drawing
 * does not make it again, and a recording of one drawing keeps its picture
 * after the layer is stamped anew. */
TEST (LollipopGroupRender, LayerKeptAcrossDrawings)
{
	const int W = 900, H = 100;
	ImageCanvas reference (W, H);
	ImageCanvas grouped (W, H);
	for (ImageCanvas* c : { &reference, &grouped }) {
		c->set_background_color (0xffffffff);
	}
	Container* plain = new Container (reference.root ());
	LollipopGroup* group = new LollipopGroup (grouped.root ());
	for (Container* c : { plain, static_cast<Container*> (group) }) {
		for (int i = 0; i < 80; ++i) {
			Lollipop* l = new Lollipop (c);
			// Heads are 10 wide and 11.1 apart. The last one is centred at about x 885, so the
			// heads span nearly the whole canvas, which is why the layer is expected to be over
			// 850 wide.
			const double top = 15 + (i % 5) * 6.5;
			/* apart, so that no stick crosses another's head */
			l->set (Duple (8 + i * 11.1, top), 90 - top, 5);
			l->set_fill (true);
			l->set_fill_color ((i % 3) ? 0xff0000ff : 0x3366cc80);
			l->set_outline_color (0x000000ff);
		}
	}
	// Hides the first n children of both containers and shows the rest, so hide_left (0) brings
	// everything back. The two sides have to change together to stay comparable.
	auto hide_left = [&] (int n) {
		for (Container* c : { plain, static_cast<Container*> (group) }) {
			int i = 0;
			for (Item* item : c->items ()) {
				item->set_visible (i++ >= n);
			}
		}
	};
	reference.render_all ();
	grouped.render_all ();
	EXPECT_LE (largest_difference (reference, grouped, W, H), 2);
	const int lw = group->layer_width ();
	const int lh = group->layer_height ();
	EXPECT_GT (lw, 850);
	EXPECT_GT (lh, 35);

	/* the heads start further right: the layer's corner holds other heads than before */
	hide_left (40);
	reference.render_all ();
	grouped.render_all ();
	EXPECT_LE (largest_difference (reference, grouped, W, H), 2) << "no head of the last drawing is left in the layer";
	EXPECT_EQ (group->layer_width (), lw);
	EXPECT_EQ (group->layer_height (), lh);

	/* recorded now, played back after the layer was stamped with every head again */
	cairo_surface_t* rec = cairo_recording_surface_create (CAIRO_CONTENT_COLOR_ALPHA, nullptr);
	{
		Cairo::RefPtr<Cairo::Context> cr (new Cairo::Context (cairo_create (rec), true));
		cr->set_source_rgba (1, 1, 1, 1);
		cr->paint ();
		grouped.render (Rect (0, 0, W, H), cr);
	}
	hide_left (0);
	// The reference is not drawn again on purpose: its pixels still show the picture with 40
	// hidden. That makes the large difference expected here, and it is what the played-back
	// recording must match.
	grouped.render_all ();
	EXPECT_GT (largest_difference (reference, grouped, W, H), 100) << "every head shows again";
	Cairo::RefPtr<Cairo::Context> back = Cairo::Context::create (grouped.surface ());
	cairo_set_operator (back->cobj (), CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface (back->cobj (), rec, 0, 0);
	back->paint ();
	grouped.surface ()->flush ();
	cairo_surface_destroy (rec);
	EXPECT_LE (largest_difference (reference, grouped, W, H), 2) << "the recording keeps the drawing it was given";
}

/* A crowded lane drawn a part at a time (as exposes draw it, some parts
 * holding a few heads, some many) shows the pixels of the lane drawn at
 * once, to the bit: heads over each other on a translucent base blend the
 * same way in every part (the sticks here are of one colour, as a lane's
 * are). */
TEST (LollipopGroupRender, PartsDrawnShowThePixelsOfTheWhole)
{
	const int W = 300, H = 100;
	ImageCanvas whole (W, H);
	ImageCanvas parts (W, H);
	for (ImageCanvas* c : { &whole, &parts }) {
		c->set_background_color (0x202830ff);
		Rectangle* base = new Rectangle (c->root (), Rect (0, 0, W, H));
		// The base is translucent, so a part drawn without first putting the background back, or
		// heads blended in another grouping, changes the pixels. The comparison below allows no
		// difference at all.
		base->set_fill_color (0x5060c0b3);
		base->set_outline (false);
		LollipopGroup* group = new LollipopGroup (c->root ());
		for (int i = 0; i < 240; ++i) {
			Lollipop* l = new Lollipop (group);
			// Steps of 37 modulo 60 scatter the heads over the height, so neighbours in x overlap
			// at varied heights and some parts get few heads, others many.
			const double top = 12 + (i * 37 % 60) + 0.3 * (i % 3);
			l->set (Duple (6 + i * 1.2 + 0.25 * (i % 4), top), 95 - top, 5);
			l->set_fill (true);
			l->set_fill_color ((i % 3) ? 0x8090e0ff : 0xc06040a0);
			l->set_outline_color (0x101020ff);
		}
	}
	whole.render_all ();
	// The sizes do not divide 300 evenly, so the last column is cut to the canvas by std::min, and
	// part edges fall at changing places across the heads. The later sizes draw over the finished
	// picture of the earlier ones.
	for (int const size : { 7, 23, 61 }) {
		SCOPED_TRACE (size);
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (parts.surface ());
		for (int y = 0; y < H; y += size) {
			for (int x = 0; x < W; x += size) {
				parts.render (Rect (x, y, std::min (W, x + size), std::min (H, y + size)), cr);
			}
		}
		parts.surface ()->flush ();
		EXPECT_EQ (largest_difference (whole, parts, W, H), 0);
	}
}

/* A small polygon drawn from its picture (a cursor's head) shows in a part
 * drawn the pixels of the whole drawn, wherever the part's edge cuts its
 * slanted edges or the tips of its mitred corners, at whole and half
 * pixels; moved, it is drawn where it is now; its points changed, its
 * picture follows. */
TEST (PolygonPicture, DrawnInPartsAsTheWhole)
{
	const int W = 60, H = 24;
	ImageCanvas whole (W, H);
	ImageCanvas parts (W, H);
	std::vector<Polygon*> heads;
	for (ImageCanvas* c : { &whole, &parts }) {
		c->set_background_color (0x303040ff);
		Polygon* p = new Polygon (c->root ());
		p->set (Points { Duple (-8, 0), Duple (8, 0), Duple (0, 9) });
		p->set_fill_color (0xdb403dff);
		p->set_outline_color (0xdb403dff);
		p->set_position (Duple (20, 2));
		p->set_drawn_from_picture (true);
		heads.push_back (p);
	}
	// Draws one canvas at once and the other in upright strips of the given width, through one
	// context on its surface. The strips cover the full width, so the polygon's former place is
	// cleared as well.
	auto same_in_parts = [&] (int size) {
		whole.render_all ();
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (parts.surface ());
		for (int x = 0; x < W; x += size) {
			parts.render (Rect (x, 0, std::min (W, x + size), H), cr);
		}
		parts.surface ()->flush ();
		return largest_difference (whole, parts, W, H);
	};
	// 20.5 puts the slanted edges half a pixel off from where they are at 20 and 33, so a picture
	// made for whole pixels would be wrong there.
	for (double x : { 20.0, 20.5, 33.0 }) {
		for (Polygon* p : heads) {
			p->set_position (Duple (x, 2));
		}
		for (int size : { 3, 5, 7 }) {
			EXPECT_EQ (same_in_parts (size), 0) << x << " in parts of " << size;
		}
		EXPECT_EQ (whole.pixel ((int) x, 4), 0xffdb403d) << "drawn where it is, at " << x;
	}
	for (Polygon* p : heads) {
		p->set (Points { Duple (-3, 0), Duple (3, 0), Duple (0, 12) });
	}
	// The polygons are still at x 33 and y 2. The new shape is longer, reaching y 14, so (33, 12)
	// is touched now though the old one ended near 11. It is narrower too: x 38 is 5 from the
	// centre, within the old shape but outside the new half width of 3.
	EXPECT_EQ (same_in_parts (5), 0);
	EXPECT_NE (whole.pixel (33, 12), 0xff303040) << "the picture follows the new points";
	EXPECT_EQ (whole.pixel (38, 3), 0xff303040) << "nothing left of the old shape";
}

TEST (CanvasTypes, RectAndSafeAdd)
{
	Rect a (0, 0, 10, 10);
	Rect b (5, 5, 20, 20);
	EXPECT_EQ (a.intersection (b), Rect (5, 5, 10, 10));
	EXPECT_TRUE (a.intersection (Rect (10, 0, 20, 10)).empty ()) << "touching edges do not meet";
	EXPECT_EQ (a.extend (b), Rect (0, 0, 20, 20));
	// A default rectangle is empty and adds nothing: extending it gives the other one, not a
	// rectangle stretched to the origin.
	EXPECT_EQ (Rect ().extend (b), b);
	EXPECT_TRUE (a.contains (Duple (0, 0)));
	// The right edge does not belong to the rectangle, which agrees with how the items fill their
	// pixels and with touching rectangles having an empty intersection.
	EXPECT_FALSE (a.contains (Duple (10, 5)));
	EXPECT_EQ (safe_add (COORD_MAX, 10), COORD_MAX);
	// Sums stop at COORD_MAX instead of growing past it. The translate check relies on the same
	// rule: an item that runs to the limit still does so after it is moved.
	EXPECT_EQ (safe_add (COORD_MAX - 1, COORD_MAX), COORD_MAX);
	EXPECT_EQ (Rect (0, 0, COORD_MAX, 10).translate (Duple (5, 0)).x1, COORD_MAX);
	// fix puts corners given the wrong way round in order, so that x0 and y0 are the smaller ones.
	EXPECT_EQ (Rect (10, 10, 0, 0).fix (), Rect (0, 0, 10, 10));
}
