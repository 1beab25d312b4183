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
	const double top = t.start - offset ();
	const double bottom = t.end - offset ();
	if (bottom < 0 || top > visible_extent ()) {
		return;
	}
	const double W = get_width ();
	/* rounded on its left with quarter circles as wide as the strip, or
	 * half as tall as a tab shorter than twice that */
	const double r = std::min (W, (bottom - top) / 2);
	const uint32_t fill = tab_fill (t);
	Zedor2ezu::set_source_rgb_a (cr, fill, 1.0);
	cr->move_to (W - r, top + r);
	cr->arc (W, top + r, r, M_PI, 1.5 * M_PI);
	cr->line_to (W, bottom);
	cr->arc (W, bottom - r, r, 0.5 * M_PI, M_PI);
	cr->line_to (W - r, top + r);
	cr->fill ();
	if (!group_exists (t.group) || t.end - t.start <= W) {
		return;
	}
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	layout->set_text (t.group->name ());
	layout->set_width ((int) ((t.end - t.start - W) * PANGO_SCALE));
	int tw, th;
	layout->get_pixel_size (tw, th);
	cr->move_to ((W - th) * 0.5, (top + bottom + tw) * 0.5);
	Zedor2ezu::set_source_rgba (cr, Zedor2ezu::contrasting_text_color (fill | 0xff));
	cr->save ();
	cr->rotate (-M_PI / 2);
	layout->show_in_cairo_context (cr);
	cr->restore ();
}
