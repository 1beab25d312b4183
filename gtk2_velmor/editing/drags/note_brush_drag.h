#pragma once

/* Lays a row of equally spaced notes at one pitch as the pointer moves to
 * the right, like a brush stroke: all of them one undo step, "brush notes".
 * The stride is the global quantization (times the stride factor), at
 * least the note length; a note length of zero takes the view's draw length. GUI
 * thread only. */

#include "temporal/bbt_time.h"
#include "temporal/beats.h"

#include "editing/drags/drag.h"

class MidiView;

/* Started by a note view's press while inserting notes (the draw tool) with the
 * tertiary modifier; a stride factor of two with the secondary modifier too. */
class NoteBrushDrag : public Drag
{
public:
	/* `fixed_pitch` -1: the pitch under the pointer at the press */
	NoteBrushDrag (EditingContext&, VelmorCanvas::Item*, MidiView&, Temporal::Beats length, int stride_factor, int fixed_pitch);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	/* Escape takes the laid notes back out: the open step is dropped after */
	void aborted (bool) override;
	bool active (Editing::MouseMode m) override { return m == Editing::MouseDraw || m == Editing::MouseContent; }
	bool y_motion_relevant () const override { return false; }

	Temporal::Beats stride () const { return _stride; }
	/* the distance between brushed notes for a quantization of `grid` (bars
	 * measured in the meter in effect at `at`); zero for a negative grid */
	Temporal::Beats get_stride (Temporal::Beats const& at, Temporal::BBT_Offset const& grid) const;

private:
	MidiView& _view;
	int _row_y;
	Temporal::Beats _stride;
	Temporal::Beats _next;
	bool _added;
	Temporal::Beats _length;
	int _stride_factor;
	int _fixed_pitch;
};
