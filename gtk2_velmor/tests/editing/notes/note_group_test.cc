/* The note group draws its notes in batches by colour: the picture must
 * be the one the notes give when each draws itself, pixel for pixel. */

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/note.h"

#include "editing/notes/note_group.h"

using namespace VelmorCanvas;

namespace {

// What one note is given before it is drawn, so that the same list can fill both canvases.
struct NoteSpec {
	Rect rect;
	Color fill;
	Color outline;
	double width;
	// The edges that get an outline. A note that lacks some of them, as the open one without its
	// right edge, cannot go into a batch and is drawn on its own.
	Rectangle::What what;
	double velocity;
};

// Takes the base class, so the batching group and the plain container are filled by the same calls
// in the same order. The parent is then the one thing that differs between the two pictures. The
// notes are handed to that parent and not deleted here.
void
add_notes (Container* group, std::vector<NoteSpec> const& specs)
{
	for (NoteSpec const& s : specs) {
		VelmorCanvas::Note* n = new VelmorCanvas::Note (group);
		n->set (s.rect);
		n->set_fill_color (s.fill);
		n->set_outline_color (s.outline);
		n->set_outline_width (s.width);
		n->set_outline_what (s.what);
		n->set_velocity (s.velocity);
	}
}

} // namespace

TEST (NoteGroup, BatchedNotesDrawAsEachNoteDrawsItself)
{
	struct Case {
		const char* what;
		// The last note is also the probe: the end of the test reads the pixel 3 to the right of
		// and 3 below its top left corner. In a new case that point must lie inside the 200 by 100
		// canvas and inside the note.
		std::vector<NoteSpec> notes;
		// Moves the whole group. The 7.5 puts edges between pixels, where a batch that rounds
		// differently from a single note would show.
		Duple group_position;
	};
	// The last byte is the opacity. Pale is about half see-through, so a spot painted twice, or in
	// another order, comes out in a different colour.
	const Color red = 0xc02020ff, blue = 0x2040c0ff, dark = 0x101010ff, pale = 0xe0e0e080;
	// Notes that touch or overlap matter most: with blue beside red, grouping by colour changes
	// the drawing order, and the shared edge must still look as if they were drawn one by one.
	const Case cases[] = {
		{ "one colour", { { Rect (10, 10, 60, 20), red, dark, 1, Rectangle::ALL, 0.5 }, { Rect (70, 30, 150, 40), red, dark, 1, Rectangle::ALL, 1.0 } }, Duple () },
		{ "colours, widths and velocities mixed",
		  { { Rect (10, 10, 60, 20), red, dark, 1, Rectangle::ALL, 0.25 },
		    { Rect (20, 50, 90, 58), blue, dark, 2, Rectangle::ALL, 0.75 },
		    { Rect (100, 5, 190, 15), pale, red, 1, Rectangle::ALL, 0 },
		    { Rect (5, 70, 40, 74), blue, red, 1, Rectangle::NOTHING, 0.5 } },
		  Duple () },
		{ "an open note (drawn on its own) and a moved group",
		  { { Rect (10, 10, 60, 20), red, dark, 1, Rectangle::What (Rectangle::LEFT | Rectangle::TOP | Rectangle::BOTTOM), 0.5 },
		    { Rect (30, 40, 120, 52), blue, dark, 1, Rectangle::ALL, 0.6 } },
		  Duple (7.5, 3) },
		{ "narrow and thick-edged notes (a whole session on the screen)",
		  { { Rect (10, 10, 40, 20), red, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (45, 14, 46, 24), red, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (50, 16, 52, 26), red, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (55, 15, 58, 25), blue, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (80, 30, 83, 33), red, red, 2, Rectangle::ALL, 0.5 },
		    { Rect (90, 30, 130, 60), pale, blue, 3, Rectangle::ALL, 0.5 },
		    { Rect (140, 40, 190, 70), pale, blue, 3, Rectangle::ALL, 0.5 } },
		  Duple () },
		{ "low and narrow notes side by side, two edge colours, a see-through edge, thick edges",
		  { { Rect (10, 10, 11, 12), red, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (11, 10, 13, 12), blue, red, 1, Rectangle::ALL, 0.5 },
		    { Rect (13, 10, 16, 14), red, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (10, 14, 16, 15), blue, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (20, 20, 23, 22), red, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (23, 20, 60, 23), blue, dark, 1, Rectangle::ALL, 0.9 },
		    { Rect (30, 26, 70, 30), pale, 0x20202080, 1, Rectangle::ALL, 0.7 },
		    { Rect (30, 31, 32, 32), pale, 0x20202080, 1, Rectangle::ALL, 0.7 },
		    { Rect (40, 40, 44, 46), red, blue, 2, Rectangle::ALL, 0.5 },
		    { Rect (44, 40, 80, 45), blue, red, 2, Rectangle::ALL, 0.5 },
		    { Rect (100, 40, 104, 60), red, dark, 3, Rectangle::ALL, 0.5 },
		    { Rect (104, 50, 150, 56), pale, dark, 3, Rectangle::ALL, 0.5 },
		    /* as wide or as high as the edge: the stroke is a line */
		    { Rect (60, 60, 61, 70), red, 0x20202080, 1, Rectangle::ALL, 0.5 },
		    { Rect (61, 60, 62, 68), blue, 0x20202080, 1, Rectangle::ALL, 0.5 },
		    { Rect (63, 60, 65, 70), red, blue, 2, Rectangle::ALL, 0.5 },
		    { Rect (70, 60, 90, 61), blue, dark, 1, Rectangle::ALL, 0.5 },
		    { Rect (70, 62, 90, 64), blue, red, 2, Rectangle::ALL, 0.5 },
		    { Rect (120, 70, 160, 90), red, dark, 1, Rectangle::ALL, 0.8 } },
		  Duple () },
		{ "half outside the canvas", { { Rect (-20, 10, 30, 20), red, dark, 1, Rectangle::ALL, 0.9 }, { Rect (180, 90, 260, 120), blue, dark, 1, Rectangle::ALL, 0.3 } }, Duple () },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ImageCanvas batched (200, 100), plain (200, 100);
		// Opaque white, so an untouched pixel reads 0xffffffff; the last check of the loop relies
		// on this.
		batched.set_background_color (0xffffffff);
		plain.set_background_color (0xffffffff);
		NoteGroup* g = new NoteGroup (batched.root ());
		// Set alike on both sides, or each shifted case would differ everywhere.
		g->set_position (c.group_position);
		Container* p = new Container (plain.root ());
		p->set_position (c.group_position);
		add_notes (g, c.notes);
		add_notes (p, c.notes);
		batched.render_all ();
		plain.render_all ();
		int differing = 0;
		for (int y = 0; y < 100; ++y) {
			for (int x = 0; x < 200; ++x) {
				// The count goes up for each differing pixel, as the second half is evaluated only
				// when the colours differ. The first five are printed with their place and both
				// colours, so a picture that is wrong all over does not flood the output.
				if (batched.pixel (x, y) != plain.pixel (x, y) && differing++ < 5) {
					ADD_FAILURE () << x << "," << y << " " << std::hex << batched.pixel (x, y) << " " << plain.pixel (x, y);
				}
			}
		}
		EXPECT_EQ (0, differing);
		/* and something was drawn */
		EXPECT_NE (0xffffffffu, batched.pixel ((int) (c.notes.back ().rect.x0 + c.group_position.x + 3), (int) (c.notes.back ().rect.y0 + c.group_position.y + 3)));
	}
}
