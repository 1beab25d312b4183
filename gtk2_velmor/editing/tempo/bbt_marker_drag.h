#pragma once

/* Drags a bars-and-beats point to another audio time: only its marker
 * (with the tempo and meter markers of the point) follows the pointer,
 * unsnapped; the release moves the point there as one undo step "move BBT
 * point". A click changes nothing (a double click opens its dialog); an
 * abort puts the marker back. */

#include <memory>

#include "temporal/tempo_map.h"

#include "editing/drags/editor_drag.h"

class BBTMarker;
class XMLNode;

/* Started by a press on a BBT marker in any mouse mode. */
class BBTMarkerDrag : public EditorDrag
{
public:
	BBTMarkerDrag (Editor&, VelmorCanvas::Item*, BBTMarker*);
	~BBTMarkerDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void setup_pointer_offset () override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }

private:
	BBTMarker* _marker;
	Temporal::TempoMap::WritableSharedPtr _map;
	std::unique_ptr<XMLNode> _before_state;
};
