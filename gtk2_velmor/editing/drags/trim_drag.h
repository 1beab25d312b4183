#pragma once

/* Moves the start or the end edge of the dragged regions by the distance
 * the (snapped) pointer travels; the edge is the one nearer the press. The
 * regions' playlists stay frozen for the gesture, which is one undo step.
 * A click point-trims the clicked region to the snapped click position;
 * an abort puts every region back as it was and records nothing. */

#include <memory>
#include <set>

#include "editing/drags/region_drag.h"

namespace VELMOR {
class Playlist;
}

/* Started by a press on a selected region's frame handles or name bar
 * (or its fade trim handles, where the first button keeps the fade's anchor). */
class TrimDrag : public RegionDrag
{
public:
	enum TrimEdge {
		StartEdge = 0,
		EndEdge = 1
	};

	TrimDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, Temporal::TimeDomain, bool keep_fade_anchor = false);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void setup_pointer_offset () override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;

	TrimEdge edge () const { return _edge; }

private:
	Temporal::timecnt_t trim_amount (GdkEvent const*) const;
	void resume_regions ();

	TrimEdge _edge;
	bool _keep_fade_anchor;
	bool _suspended;
	std::set<std::shared_ptr<VELMOR::Playlist>> _frozen;
};
