#pragma once

/* The shadow of a region drawn in another lane of its track (automation
 * lanes): a base rectangle the length of the region, owned by the region
 * view and registered with the lane it is drawn in; either may delete it,
 * and it tells both as it goes. GUI thread only. */

#include "temporal/timeline.h"

namespace VelmorCanvas {
class Container;
class Rectangle;
}

class RegionView;
class TimeAxisView;

/* Made by the region view's add_ghost () for a lane that shows its track's
 * regions; audio and MIDI views make their own kinds. */
class GhostRegion
{
public:
	GhostRegion (RegionView&, VelmorCanvas::Container* parent, TimeAxisView& tv, TimeAxisView& source_tv, double initial_unit_pos);
	virtual ~GhostRegion ();

	/* follow the lane's zoom and height, and the theme's colours */
	virtual void set_samples_per_pixel (double);
	virtual void set_height ();
	virtual void set_colors ();
	/* the length in pixels */
	void set_duration (double units);

	/* whether the ghost's region view is selected (the lane that shows the
	 * ghost is told when the editor's region selection changes) */
	virtual void set_selected (bool);
	bool selected () const { return _selected; }

	RegionView& parent_rv;
	TimeAxisView& trackview;
	TimeAxisView& source_trackview;
	VelmorCanvas::Container* group;
	VelmorCanvas::Rectangle* base_rect;

protected:
	bool _selected = false;
};
