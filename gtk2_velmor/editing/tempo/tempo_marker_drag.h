#pragma once

/* Drags a tempo marker: to another beat, or, with the primary modifier
 * held, changes its tempo by 0.2 notes per minute for each pixel the
 * pointer moves left (never below 1.5). The map changes on a writable copy
 * during the drag; the release publishes it as one undo step. A click
 * changes nothing (a double click opens the tempo dialog); an abort puts
 * the map back. The tempo of a bars-and-beats point is not dragged here. */

#include "temporal/tempo_map.h"

#include "editing/tempo/tempo_map_marker_drag.h"

class TempoMarker;
class XMLNode;

/* The speed of a tempo in note types per minute, and a constant tempo of a
 * speed with a note type (the drags' shared arithmetic). */
double tempo_drag_npm (Temporal::superclock_t superclocks_per_note_type);
Temporal::Tempo tempo_drag_tempo (double npm, int note_type);
/* "Tempo: 122.000" */
std::string tempo_drag_text (double npm);
/* From the grab point's beat (never before zero), rounded down to the
 * editor's grid division, to the grab point: a mapping drag's pointer offset. */
Temporal::timecnt_t tempo_drag_grid_offset (Editor&, Temporal::timepos_t const& grab);

/* Ends a marker drag's edit of the writable map `map`: aborted when there
 * is no state from before the move or nothing changed since it, else the
 * map is committed (the markers rebuilt with `with_update`) and recorded as
 * the undo step `op` (its command named `command`). */
void tempo_drag_commit (Editor&, Temporal::TempoMap::WritableSharedPtr& map, XMLNode const* before, std::string const& op,
                        std::string const& command, bool with_update);

/* Ends a grid-tool drag's mapping edit of `map` (its undo step begun with
 * the drag): aborted, step and all, when nothing changed since `before`,
 * else the step gets the command `command` and the mapping is committed. */
void mapping_drag_commit (Editor&, Temporal::TempoMap::WritableSharedPtr& map, XMLNode const& before, std::string const& command);

/* Started by a press on a tempo marker without the constraint modifier. */
class TempoMarkerDrag : public TempoMapMarkerDrag
{
public:
	TempoMarkerDrag (Editor&, VelmorCanvas::Item*, TempoMarker*);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;

private:
	TempoMarker* _marker;
	bool _movable;
	double _grab_bpm;

	Temporal::timepos_t grabbed_point_time () const override;
};
