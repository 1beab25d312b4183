#pragma once

/* One edge of the editor's time selection on the time rulers: a small
 * corner without a label at the start or the end of the selection's
 * extents. The editor makes two, places and shows them; a press on either
 * moves that edge (the editor's selection-marker events). */

#include "editing/markers/velmor_marker.h"

class Editor;

/* The editor makes the two with its rulers' selection group and keeps them. */
class SelectionMarker : public VelmorMarker
{
public:
	/* `type` is SelectionStart or SelectionEnd */
	SelectionMarker (Editor&, VelmorCanvas::Item& parent, std::string const& color, Type type);
};
