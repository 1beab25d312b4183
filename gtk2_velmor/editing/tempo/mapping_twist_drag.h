#pragma once

/* Twists the tempo map around a focus tempo between a previous and a next
 * tempo: the focus speed follows the pointer's total horizontal movement
 * (one note per minute per 3750 samples, faster to the left), and the
 * previous section takes what keeps the next tempo where it is, constant or
 * ramped. Begun by the editor's mapping choice like MappingEndDrag; the
 * release records "twist tempo". */

#include <memory>

#include "temporal/tempo_map.h"

#include "editing/drags/editor_drag.h"

class XMLNode;

/* Started by the grid tool's press on a row between two tempos that the
 * twist keeps in place. */
class MappingTwistDrag : public EditorDrag
{
public:
	MappingTwistDrag (Editor&, VelmorCanvas::Item*, Temporal::TempoMap::WritableSharedPtr&, Temporal::TempoPoint const& prev,
	                  Temporal::TempoPoint const& focus, Temporal::TempoPoint const& next, XMLNode const& before, bool ramped);
	~MappingTwistDrag () override;

	void setup_pointer_offset () override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }

	double initial_focus_bpm () const { return _initial_focus_bpm; }

private:
	Temporal::TempoPoint const* _prev;
	Temporal::TempoPoint const* _focus;
	Temporal::TempoPoint const* _next;
	Temporal::TempoMap::WritableSharedPtr _map;
	double _delta;
	double _initial_focus_bpm;
	std::unique_ptr<XMLNode> _before_state;
	bool _do_ramp;
};
