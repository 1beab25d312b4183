#pragma once

/* The shading of a clip's source before the clip's start, its handle on
 * its right edge (the clip's start). */

#include "midi/boundary_rect.h"

// Made by the audio clip editor and the piano roll's note views; its drag is
// a ClipStartDrag.
class StartBoundaryRect : public BoundaryRect
{
public:
	explicit StartBoundaryRect (VelmorCanvas::Item* parent) : BoundaryRect (parent, RightEdge) {}
};
