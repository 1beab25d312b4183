#include "pages/recorder_group_tabs.h"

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

GroupTabs::TabList
RecorderGroupTabs::compute_tabs () const
{
	TabList tabs;
	int y = 0;
	Tab run;
	for (TrackRecordAxis* row : _page->visible_recorders ()) {
		std::shared_ptr<Route> r = row->route ();
		if (!r || r->presentation_info ().hidden ()) {
			continue;
		}
		RouteGroup* g = r->route_group ();
		if (g != run.group) {
			if (run.group) {
				run.end = y;
				tabs.push_back (run);
			}
			run = Tab ();
			run.start = y;
			run.group = g;
			if (g) {
				run.color = group_color (g);
			}
		}
		y += row->get_height ();
	}
	if (run.group) {
		run.end = y;
		tabs.push_back (run);
	}
	return tabs;
}

RouteList
RecorderGroupTabs::routes_for_tab (Tab const* t) const
{
	RouteList routes;
	if (!t) {
		return routes;
	}
	int y = 0;
	for (TrackRecordAxis* row : _page->visible_recorders ()) {
		if (t->end <= y) {
			break;
		}
		const int h = row->get_height ();
		const int mid = y + (h >> 1);
		if (t->start < mid && mid < t->end) {
			routes.push_back (row->route ());
		}
		y += h;
	}
	return routes;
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
	const uint32_t fill = tab_fill (t);
	Zedor2ezu::set_source_rgb_a (cr, fill, 1.0);
	cr->move_to (0, top + W);
	cr->arc (W, top + W, W, M_PI, 1.5 * M_PI);
	cr->line_to (W, bottom);
	cr->arc (W, bottom - W, W, 0.5 * M_PI, M_PI);
	cr->line_to (0, top + W);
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
