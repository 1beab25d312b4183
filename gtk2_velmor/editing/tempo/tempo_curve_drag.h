#pragma once

/* Changes the tempo of a section by dragging on its tempo curve (or on
 * the tempo bar with the primary modifier): 0.2 notes per minute faster
 * for each pixel left of the grab point, never below 1.5. One undo step
 * "change tempo" at the release; an abort changes nothing, and a click
 * on the bar (not on a curve) adds a tempo there. */

#include <memory>

#include "temporal/tempo_map.h"

#include "editing/drags/editor_drag.h"

class XMLNode;

/* Started by a press on a tempo curve (or on the tempo bar with the
 * primary modifier). */
class TempoCurveDrag : public EditorDrag
{
public:
	/* the tempo of the curve, or none for the tempo at the grab point */
	TempoCurveDrag (Editor&, VelmorCanvas::Item*, Temporal::TempoPoint const*);
	~TempoCurveDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }

private:
	Temporal::superclock_t _tempo_at;
	bool _have_tempo;
	Temporal::TempoPoint const* _tempo;
	double _grab_bpm;
	Temporal::TempoMap::WritableSharedPtr _map;
	std::unique_ptr<XMLNode> _before_state;
};
