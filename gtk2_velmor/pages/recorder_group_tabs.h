#pragma once

/* The narrow strip of route-group tabs left of the recording page's track
 * rows: each run of consecutive visible rows whose tracks share a group is
 * a tab in the group's colour (grey while the group is off), its name read
 * from bottom to top. The gestures and the menu are those of every
 * group-tab strip; a row belongs to a stretch of the strip that holds its
 * middle. It scrolls with the rows. GUI thread only. */

#include "editing/lists/group_tabs.h"

class RecorderUI;

// Made and owned by the recording page; a group change made here reaches the
// session at once, as on every group-tab strip.
class RecorderGroupTabs : public GroupTabs
{
public:
	explicit RecorderGroupTabs (RecorderUI*);

	/* the largest position a tab may be dragged to: the strip's height */
	double visible_extent () const override;
	/* the tabs of the visible rows, top to bottom (pixels from the first row's top) */
	TabList compute_tabs () const override;
	double primary_coordinate (double x, double y) const override;
	/* the routes of the rows whose middle lies inside the tab */
	VELMOR::RouteList routes_for_tab (Tab const*) const override;
	/* the page selects no rows */
	VELMOR::RouteList selected_routes () const override { return VELMOR::RouteList (); }

protected:
	void draw_tab (Cairo::RefPtr<Cairo::Context> const&, Tab const&) override;

private:
	/* the visible rows of shown tracks, top to bottom */
	std::vector<Row> rows () const;
	RecorderUI* _page;
};
