/*
 * Turns the recording page's visible track rows into vertical group tabs. The page's rows are read
 * anew for each request, and the shared base class does the grouping and the hit test from their
 * routes and heights. Nothing is cached here, so both always work from the current rows.
 */
#include "pages/recorder_group_tabs.h"

#include <algorithm>
#include <cmath>

#include <pangomm/layout.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "pages/recorder_ui.h"
#include "pages/track_record_axis.h"

using namespace VELMOR;

RecorderGroupTabs::RecorderGroupTabs (RecorderUI* page)
	: _page (page)
{
}

double
RecorderGroupTabs::visible_extent () const
{
	return get_height ();
}

double
RecorderGroupTabs::primary_coordinate (double, double y) const
{
	// The scroll offset turns a widget position into a list position: y 30 with an offset of 100
	// gives 130.
	return y + offset ();
}

std::vector<GroupTabs::Row>
RecorderGroupTabs::rows () const
{
	std::vector<Row> rows;
	for (TrackRecordAxis* row : _page->visible_recorders ()) {
		std::shared_ptr<Route> r = row->route ();
		if (r && !r->presentation_info ().hidden ()) {
			rows.push_back ({ r, row->get_height () });
		}
	}
	return rows;
}

GroupTabs::TabList
RecorderGroupTabs::compute_tabs () const
{
	return tabs_of_rows (rows ());
}

RouteList
RecorderGroupTabs::routes_for_tab (Tab const* t) const
{
	return routes_centred_in (t, rows ());
}

void
RecorderGroupTabs::draw_tab (Cairo::RefPtr<Cairo::Context> const& cr, Tab const& t)
{
	draw_vertical_tab (cr, t);
}
