#pragma once

/* The shading of a clip's source after the clip's end, its handle on its
 * left edge (the clip's end). */

#include "midi/boundary_rect.h"

// Made by the audio clip editor, and by a MIDI note view while it shows its
// clip's bounds; its drag is a ClipEndDrag.
class EndBoundaryRect : public BoundaryRect
{
public:
	explicit EndBoundaryRect (VelmorCanvas::Item* parent) : BoundaryRect (parent, LeftEdge) {}
};
