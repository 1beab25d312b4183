#pragma once

/* The box the editor draws over its rows to mark the selected time range
 * while a range, and neither rows nor regions, is selected (a section of
 * the arrangement picked as a whole, for instance). A press in it moves
 * the playhead; its context menu offers the section commands. The editor
 * makes one with its canvas, places, shows and hides it. */

#include "canvas/rectangle.h"

#include "temporal/types.h"

class Editor;

/* Owned by the canvas group it is made in (the cursors' scroll group). */
class SectionBox : public VelmorCanvas::Rectangle
{
public:
	SectionBox (Editor&, VelmorCanvas::Item* parent);

	/* the left and right edges at these sample positions, at the editor's
	 * zoom now; an edge that would land on the pixel it already shows is
	 * left alone */
	void set_position (samplepos_t start, samplepos_t end);
	/* the item's own offset in its parent */
	using VelmorCanvas::Rectangle::set_position;

private:
	Editor& _editor;
};
