#pragma once

/* The cut tool's gesture: whatever the pointer does between press and
 * release, the release splits the regions under the pointer (or the
 * selected ones there) at the snapped pointer position, one undo step. */

#include "editing/drags/editor_drag.h"

/* Started by a press on a region or an empty stretch of a row with the
 * cut tool. */
class RegionCutDrag : public EditorDrag
{
public:
	RegionCutDrag (Editor&, VelmorCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool) override {}
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override {}
};
