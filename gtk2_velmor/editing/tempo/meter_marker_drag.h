#pragma once

/* Drags a time signature to another bar: the grid snaps to bars, with
 * magnetic snapping, while it runs, and the editor's grid and snap settings
 * come back at the end. The release publishes the map as one undo step;
 * a click changes nothing (a double click opens the time-signature
 * dialog); an abort puts the map back. The first time signature and those
 * of bars-and-beats points stay where they are. */

#include "editing/context/editing.h"
#include "editing/tempo/tempo_map_marker_drag.h"

class MeterMarker;

/* Started by a press on a time-signature marker in any mouse mode. */
class MeterMarkerDrag : public TempoMapMarkerDrag
{
public:
	MeterMarkerDrag (Editor&, VelmorCanvas::Item*, MeterMarker*);
	~MeterMarkerDrag () override;

	/* the marker the drag holds from its first move on: a hidden copy of
	 * the pressed one, made on the meter bar, that nothing else replaces or
	 * deletes while the map is edited; the pressed one before */
	MeterMarker* held_marker () const { return _marker; }

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;

private:
	MeterMarker* _marker;
	/* the copy (owned), or null */
	MeterMarker* _own_marker = nullptr;
	bool _movable;
	Editing::GridType _old_grid_type;
	Editing::SnapMode _old_snap_mode;

	Temporal::timepos_t grabbed_point_time () const override;
	void restore_grid ();
	void drop_own_marker ();
};
