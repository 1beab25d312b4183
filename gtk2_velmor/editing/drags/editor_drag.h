#pragma once

/* A drag that needs the editor itself (its rows, markers, playhead and
 * selection), not only an editing context. */

#include "editing/drags/drag.h"

class Editor;

class EditorDrag : public Drag
{
public:
	EditorDrag (Editor&, VelmorCanvas::Item*, Temporal::TimeDomain, VelmorCanvas::Item const* bounding_item = 0,
	            bool hides_snapped_cursor = true);

protected:
	Editor& _editor;
};
