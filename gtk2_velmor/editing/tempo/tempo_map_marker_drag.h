#pragma once

/* What the drags of a tempo map's own markers (tempo, time signature,
 * bars-and-beats point) share: the grab begins an edit of a writable copy
 * of the map, the first move keeps the map's state from before it for the
 * undo step, and an abort drops the copy, so the map is as it was. */

#include <memory>

#include "temporal/tempo_map.h"

#include "editing/drags/timeline_point_drag.h"

class XMLNode;

/* The base of `TempoMarkerDrag`, `MeterMarkerDrag` and `BBTMarkerDrag`;
 * the edited copy lives from the grab to the release or abort. */
class TempoMapMarkerDrag : public TimelinePointDrag
{
public:
	TempoMapMarkerDrag (Editor&, VelmorCanvas::Item*, bool hides_snapped_cursor);
	~TempoMapMarkerDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void aborted (bool) override;

protected:
	/* on the first move: the map as it was, for the undo step */
	void keep_state_before ();

	Temporal::TempoMap::WritableSharedPtr _map;
	std::unique_ptr<XMLNode> _before_state;
};
