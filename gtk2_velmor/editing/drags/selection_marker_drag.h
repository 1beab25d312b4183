#pragma once

/* A drag of one of the selection markers: the edge nearer the press
 * follows the pointer, never past the other edge. The selection becomes
 * one range over its extents when the drag is made; the drag is one step
 * of the selection's history, and an abort leaves that range. */

#include "editing/drags/editor_drag.h"

/* Started by a first-button press on one of the selection's corner marks. */
class SelectionMarkerDrag : public EditorDrag
{
public:
	SelectionMarkerDrag (Editor&, VelmorCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;

	bool moving_start () const { return _moving_start; }

private:
	void set_range (Temporal::timepos_t const& s, Temporal::timepos_t const& e);

	Temporal::timepos_t _time_start_before;
	Temporal::timepos_t _time_end_before;
	bool _moving_start;
};
