#pragma once

/* The shading of a clip's source before the clip's start, its handle on
 * its right edge (the clip's start). */

#include "midi/boundary_rect.h"

class StartBoundaryRect : public BoundaryRect
{
public:
	explicit StartBoundaryRect (VelmorCanvas::Item* parent) : BoundaryRect (parent, RightEdge) {}
};
