#pragma once

/* A drag that needs the editor itself (its rows, markers, playhead and
 * selection), not only an editing context. */

#include "editing/drags/drag.h"

class Editor;

/* The base of the drags made by the editor's own press handlers; a note
 * view's drags take an editing context instead. */
class EditorDrag : public Drag
{
public:
	EditorDrag (Editor&, VelmorCanvas::Item*, Temporal::TimeDomain, VelmorCanvas::Item const* bounding_item = 0,
	            bool hides_snapped_cursor = true);

protected:
	Editor& _editor;
};
