#pragma once

/* The drags of a velocity lane. A lollipop dragged up or down changes the
 * velocity of its note and of every other selected note by the same amount
 * at the release; a line drawn over the lollipops (draw tool) gives the
 * notes it crosses the velocity of the line at their place; a band swept
 * over the lane selects the notes whose start and velocity lie inside it.
 * Each change is one undo step. */

#include "editing/drags/drag.h"
#include "editing/drags/freehand_line_drag.h"
#include "editing/drags/rubberband_select_drag.h"

namespace VelmorCanvas {
class Lollipop;
}

class VelocityDisplay;

/* Started by a first-button press on a lollipop in the Grab, Internal Edit
 * and draw modes. */
class LollipopDrag : public Drag
{
public:
	LollipopDrag (EditingContext&, VelmorCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	/* puts the lollipops and the notes' velocity bars back as stored */
	void aborted (bool) override;
	void setup_pointer_offset () override;

	bool autoscrolls_vertically () const override { return false; }
	bool autoscrolls_horizontally () const override { return false; }
	bool x_motion_relevant () const override { return false; }

	VelocityDisplay* display () const { return _display; }

private:
	VelocityDisplay* _display;
	VelmorCanvas::Lollipop* _lollipop;
};

/* Started with the draw tool by a press on the velocity lane's background. */
class VelocityLineDrag : public FreehandLineDrag
{
public:
	VelocityLineDrag (EditingContext&, VelmorCanvas::Rectangle& area, bool x_in_area, Temporal::TimeDomain);

	void start_grab (GdkEvent*, Gdk::Cursor* = 0) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	void point_added (VelmorCanvas::Duple const&, VelmorCanvas::Rectangle const&, double previous) override;
	void line_extended (VelmorCanvas::Duple const& start, VelmorCanvas::Duple const& end, VelmorCanvas::Rectangle const& area, double x) override;

private:
	VelocityDisplay* _velocity_display;
	bool _changed;
};

/* Started in the Grab and Internal Edit modes by a press on the velocity
 * lane's background, in the editor and in the piano roll's Content mode. */
class MidiLollipopsSelectDrag : public RubberbandSelectDrag
{
public:
	MidiLollipopsSelectDrag (EditingContext&, VelmorCanvas::Item*, ClickFunctor);

protected:
	void select_things (guint state, Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom) override;

private:
	VelocityDisplay* _display;
};
