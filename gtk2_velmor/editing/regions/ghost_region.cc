/*
 * Draws a region's ghost as one rectangle in a canvas group of its own. Horizontal moves go to the
 * group, while width and height are changed on the rectangle, so either can be updated without the
 * other.
 */
#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "editing/regions/ghost_region.h"
#include "editing/regions/region_view.h"
#include "editing/rows/time_axis_view.h"

using namespace VelmorCanvas;

GhostRegion::GhostRegion (RegionView& rv, Container* parent, TimeAxisView& tv, TimeAxisView& source_tv, double initial_pos)
	: parent_rv (rv)
	, trackview (tv)
	, source_trackview (source_tv)
{
	group = new Container (parent);
	group->set_position (Duple (initial_pos, 0));
	base_rect = new Rectangle (group);
	base_rect->set (Rect (0, 0, rv.width (), trackview.current_height ()));
	base_rect->set_outline (false);
	base_rect->set_data ("ghostregionview", this);
	group->raise_to_top ();
	set_colors ();
}

GhostRegion::~GhostRegion ()
{
	// While the region view is being destroyed this call returns at once, as that view has already
	// swapped its list away.
	parent_rv.remove_ghost (this);
	trackview.erase_ghost (this);
	delete group;
}

void
GhostRegion::set_duration (double units)
{
	base_rect->set_x1 (units);
}

void
GhostRegion::set_height ()
{
	base_rect->set_y1 (trackview.current_height ());
}

// Nothing in the base depends on zoom: the region view follows this call with set_duration ().
void
GhostRegion::set_samples_per_pixel (double)
{
}

void
GhostRegion::set_colors ()
{
	base_rect->set_fill_color (UIConfiguration::instance ().color_mod ("ghost track base", "ghost track base"));
}

void
GhostRegion::set_selected (bool yn)
{
	_selected = yn;
}
