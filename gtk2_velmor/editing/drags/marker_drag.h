#pragma once

/* Drags location markers: the grabbed one lands on the snapped pointer and
 * the other selected markers keep their distance to it. Only the markers
 * on the canvas move during the drag; the release moves the locations in
 * one undo step "move marker". A range dragged by one of its markers changes
 * only that end (both ends with the push-points modifier, or when both its
 * markers are dragged). A click selects (and may locate); an abort
 * puts the markers back and changes nothing. The marker of a location
 * already taken away (by an undo, before the canvas drops the marker) is
 * grabbed without effect. */

#include <list>

#include "editing/drags/timeline_point_drag.h"

namespace VELMOR {
class Location;
}

class VelmorMarker;

/* Started by a press on a location marker in any mouse mode; the editor's
 * drag manager owns it until the release. */
class MarkerDrag : public TimelinePointDrag
{
public:
	MarkerDrag (Editor&, VelmorCanvas::Item*, VelmorMarker*);
	~MarkerDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	/* the markers stand on the rulers: the rows never scroll for them */
	bool autoscrolls_vertically () const override { return false; }
	/* the video follows the grabbed marker */
	void setup_video_offset () override
	{
		_video_offset = Temporal::timecnt_t (_video_offset.time_domain ());
		_preview_video = true;
	}

private:
	/* One dragged marker with its location and where the location started. */
	struct Moving {
		VELMOR::Location* location;
		VelmorMarker* marker;
		Temporal::timepos_t start;
	};

	Temporal::timepos_t marker_time (VelmorMarker*) const;
	/* where a range's ends go when its marker `m` is dragged to `np` */
	void range_after (Moving const& m, Temporal::timepos_t const& np, bool push, Temporal::timepos_t& rs, Temporal::timepos_t& re) const;
	Temporal::timepos_t grabbed_point_time () const override { return marker_time (_marker); }

	VelmorMarker* _marker;
	std::list<Moving> _moving;
	std::list<VELMOR::Location*> _suspended;
	bool _selection_touched;
	/* the grabbed marker's location was gone at the grab */
	bool _gone;
};
