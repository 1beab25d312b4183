#pragma once

/* Drags a time signature to another bar: the grid snaps to bars, with
 * magnetic snapping, while it runs, and the editor's grid and snap settings
 * come back at the end. The release publishes the map as one undo step;
 * a click changes nothing (a double click opens the time-signature
 * dialog); an abort puts the map back. The first time signature and those
 * of bars-and-beats points stay where they are. */

#include <memory>

#include "temporal/tempo_map.h"

#include "editing/context/editing.h"
#include "editing/drags/editor_drag.h"

class MeterMarker;
class XMLNode;

/* Started by a press on a time-signature marker in any mouse mode. */
class MeterMarkerDrag : public EditorDrag
{
public:
	MeterMarkerDrag (Editor&, VelmorCanvas::Item*, MeterMarker*);
	~MeterMarkerDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void setup_pointer_offset () override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }

private:
	MeterMarker* _marker;
	Temporal::TempoMap::WritableSharedPtr _map;
	bool _movable;
	Editing::GridType _old_grid_type;
	Editing::SnapMode _old_snap_mode;
	std::unique_ptr<XMLNode> _before_state;

	void restore_grid ();
};
