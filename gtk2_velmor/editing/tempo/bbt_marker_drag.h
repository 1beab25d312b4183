#pragma once

/* Drags a bars-and-beats point to another audio time: only its marker
 * (with the tempo and meter markers of the point) follows the pointer,
 * unsnapped; the release moves the point there as one undo step "move BBT
 * point". A click changes nothing (a double click opens its dialog); an
 * abort puts the marker back. */

#include "editing/tempo/tempo_map_marker_drag.h"

class BBTMarker;

/* Started by a press on a BBT marker in any mouse mode. */
class BBTMarkerDrag : public TempoMapMarkerDrag
{
public:
	BBTMarkerDrag (Editor&, VelmorCanvas::Item*, BBTMarker*);

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;

private:
	BBTMarker* _marker;

	Temporal::timepos_t grabbed_point_time () const override;
};
