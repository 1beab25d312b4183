#pragma once

/* The shading of a clip's source before the clip's start, its handle on
 * its right edge (the clip's start). */

#include "midi/boundary_rect.h"

// Made by the audio clip editor, and by a MIDI note view while it shows its
// clip's bounds; its drag is a ClipStartDrag.
class StartBoundaryRect : public BoundaryRect
{
public:
	explicit StartBoundaryRect (VelmorCanvas::Item* parent) : BoundaryRect (parent, RightEdge) {}
};
