#pragma once

/* Moves the session's video along the timeline by its bar, in whole video
 * frames: the regions locked to the video move by the same distance (none
 * when the drag starts with exactly the tertiary modifier). A region both
 * locked and locked to the video holds everything still. The video may go
 * earlier until one frame of it is left after the start, and not beyond the
 * earliest region that moves with it. The release records one undo step
 * "Move Video" (the offset and the regions); an abort puts all back. */

#include <list>
#include <memory>

#include "velmor/util/types.h"

#include "editing/drags/editor_drag.h"

class RegionView;
namespace VELMOR {
class Region;
}

/* a region view that moves with the video, and where its region was */
struct AVDraggingView {
	AVDraggingView (RegionView*);

	RegionView* view;
	VELMOR::samplepos_t initial_position;
	/* its region's change notifications are held back by the drag (the
	 * region kept here: the view may go first) */
	std::shared_ptr<VELMOR::Region> region;
	bool suspended;
};

/* Started by a first-button press on the video bar. */
class VideoTimeLineDrag : public EditorDrag
{
public:
	VideoTimeLineDrag (Editor&, VelmorCanvas::Item*);
	~VideoTimeLineDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;

	bool autoscrolls_vertically () const override { return false; }
	bool autoscrolls_horizontally () const override { return true; }
	bool x_motion_relevant () const override { return true; }
	bool y_motion_relevant () const override { return false; }

	/* x rounded to whole video frames of `apv` samples each */
	static VELMOR::sampleoffset_t round_to_frames (VELMOR::sampleoffset_t x, float apv);

private:
	void show_stuck () ;
	void resume (AVDraggingView&);

	std::list<AVDraggingView> _views;
	VELMOR::sampleoffset_t _initial_video_offset;
	VELMOR::sampleoffset_t _max_backwards_drag;
	bool _stuck;
	bool _grabbed;
};
