#pragma once

/* Drawing a new MIDI region on a MIDI track's row with the draw tool: a
 * click makes a region one beat long at the click, a drag spans the region
 * between the press and the pointer. One undo step either way; an abort
 * takes the drawn region away again. */

#include <memory>

#include "editing/drags/editor_drag.h"

namespace VELMOR {
class MidiRegion;
}

class MidiTimeAxisView;
class TimeAxisView;

/* Started with the draw tool by a first-button press on an empty stretch of
 * a MIDI track's row. */
class RegionCreateDrag : public EditorDrag
{
public:
	RegionCreateDrag (Editor&, VelmorCanvas::Item*, TimeAxisView*);

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_motion_relevant () const override { return false; }

private:
	/* null when the row is not a MIDI track's */
	MidiTimeAxisView* _view;
	std::shared_ptr<VELMOR::MidiRegion> _region;
};
