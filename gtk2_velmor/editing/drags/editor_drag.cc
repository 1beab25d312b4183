/*
 * Passes its arguments on to Drag and keeps the editor reference for the subclasses.
 */
#include "editing/editor/editor.h"
#include "editing/drags/editor_drag.h"

EditorDrag::EditorDrag (Editor& e, VelmorCanvas::Item* i, Temporal::TimeDomain td, VelmorCanvas::Item const* bounding_item, bool hides_snapped_cursor)
	: Drag (e, i, td, bounding_item, hides_snapped_cursor)
	, _editor (e)
{
}
