#pragma once

/* A press on a tempo marker with the constraint modifier: shows the end
 * speed of the section before the marker and the start speed of the
 * marker's own (when it continues the previous one), with both curves
 * highlighted while the drag runs. It changes no tempo; a drag that moved
 * records nothing that differs, so nothing is recorded. */

#include "temporal/tempo_map.h"

#include "editing/drags/timeline_point_drag.h"

class TempoMarker;

/* Started by a press on a tempo marker with the constraint modifier (when
 * that is not the primary modifier alone). */
class TempoEndDrag : public TimelinePointDrag
{
public:
	TempoEndDrag (Editor&, VelmorCanvas::Item*, TempoMarker*);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;

	/* the text shown: "end: ...\n" and "start: ..." as they apply */
	std::string text () const;

private:
	Temporal::Beats _grab_qn;
	Temporal::TempoPoint const* _tempo;
	Temporal::TempoMap::WritableSharedPtr _map;
	bool _drag_valid;
	bool _highlighted;

	Temporal::timepos_t grabbed_point_time () const override;
	void unhighlight ();
};
