#pragma once

/* Stretches the tempo map from one end: the tempo in force at the grab
 * point (and the tempo on the other side of it, when that is another
 * point) takes one constant speed, faster as the pointer moves left,
 * 0.0004 notes per minute per sample of movement, held between 3 and 300.
 * The editor's tempo mapping is begun (and the undo step opened) by its
 * creator; the release records "stretch tempo" and commits the mapping,
 * an abort drops both. */

#include <memory>

#include "temporal/tempo_map.h"

#include "editing/drags/editor_drag.h"

class XMLNode;

/* Started by the grid tool's press on a row when the tempo there has no
 * later tempo to keep in place (the last one, or one before a BBT point). */
class MappingEndDrag : public EditorDrag
{
public:
	MappingEndDrag (Editor&, VelmorCanvas::Item*, Temporal::TempoMap::WritableSharedPtr&, Temporal::TempoPoint const& tempo,
	                Temporal::TempoPoint const& other, XMLNode const& before);
	~MappingEndDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void setup_pointer_offset () override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }

	double grab_bpm () const { return _grab_bpm; }

private:
	Temporal::TempoPoint const* _tempo;
	Temporal::TempoPoint const* _other_tempo;
	double _grab_bpm;
	Temporal::TempoMap::WritableSharedPtr _map;
	std::unique_ptr<XMLNode> _before_state;
};
