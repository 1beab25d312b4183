/*
 * Lays the route groups out as tabs over the mixer's strips and paints them. Tabs, hit tests and
 * the routes under a tab are all worked out from the same list of rows, so they agree on where
 * each strip lies. Positions count from the band's start; the scroll offset is added to pointer
 * positions and taken off again for drawing.
 */
#include "mixer/window/mixer_group_tabs.h"

#include <algorithm>
#include <cmath>

#include <pangomm/layout.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;

namespace {

/* the strips that take part: no master, monitor, foldback, surround or
 * mix-bus strips */
bool
takes_part (std::shared_ptr<Route> const& r)
{
	return r && !(r->presentation_info ().flags () & 0xA060) && r->praxel_bus_number () == 0;
}

double
strip_width (MixerStrip* ms)
{
	// GTK gives a widget a width of 1 until it is laid out, so such an allocation is not used as a
	// real size.
	return ms->get_allocation ().get_width () > 1 ? ms->get_allocation ().get_width () : ms->get_width ();
}

} // namespace

MixerGroupTabs::MixerGroupTabs (Mixer_UI& m)
	: _mixer (m)
{
}

double
MixerGroupTabs::visible_extent () const
{
	return get_width ();
}

double
MixerGroupTabs::primary_coordinate (double x, double) const
{
	return x + offset ();
}

std::vector<GroupTabs::Row>
MixerGroupTabs::rows () const
{
	std::vector<Row> rows;
	for (MixerStrip* ms : _mixer.shown_strips ()) {
		std::shared_ptr<Route> r = ms->route ();
		if (takes_part (r)) {
			// A strip that takes no part adds no length either, so the strips after it move up in
			// band positions.
			rows.push_back ({ r, (int) strip_width (ms) });
		}
	}
	return rows;
}

GroupTabs::TabList
MixerGroupTabs::compute_tabs () const
{
	return tabs_of_rows (rows ());
}

RouteGroup*
MixerGroupTabs::group_at (double x) const
{
	for (Tab const& t : compute_tabs ()) {
		// The end is exclusive: a position on the border of two tabs belongs to the right one.
		if (x >= t.start && x < t.end) {
			return t.group;
		}
	}
	return 0;
}

RouteList
MixerGroupTabs::routes_for_tab (Tab const* t) const
{
	RouteList routes;
	if (!t) {
		return routes;
	}
	double x = 0;
	for (Row const& row : rows ()) {
		/* more than half of a strip's width */
		double const covered = std::min (t->end, x + row.length) - std::max (t->start, x);
		// With strips 100 wide, a tab from 0 to 160 covers 60 of the second and takes it; one
		// ending at 150 covers exactly half and does not. For a strip outside the tab the value is
		// zero or negative.
		if (covered > row.length / 2.0) {
			routes.push_back (row.route);
		}
		x += row.length;
	}
	return routes;
}

RouteList
MixerGroupTabs::selected_routes () const
{
	RouteList routes;
	for (MixerStrip* ms : _mixer.targets ()) {
		if (ms->route ()) {
			routes.push_back (ms->route ());
		}
	}
	return routes;
}

void
MixerGroupTabs::draw_tab (Cairo::RefPtr<Cairo::Context> const& cr, Tab const& t)
{
	const double from = t.start - offset ();
	const double to = t.end - offset ();
	if (to < 0 || from > visible_extent ()) {
		return;
	}
	/* rounded at the top with quarter circles as tall as the band, or half
	 * as wide as a tab narrower than twice that */
	double const H = get_height ();
	double const r = std::min (H, (to - from) / 2);
	const uint32_t fill = tab_fill (t);
	Zedor2ezu::set_source_rgb_a (cr, fill, 1.0);
	cr->arc (from + r, r, r, M_PI, 1.5 * M_PI);
	cr->line_to (to - r, 0);
	cr->arc (to - r, r, r, 1.5 * M_PI, 2 * M_PI);
	cr->line_to (to, H);
	cr->line_to (from, H);
	cr->close_path ();
	cr->fill ();
	// The name is read only once the group is known to exist. A tab no wider than the band is tall
	// would leave the text a width of zero or less.
	if (!group_exists (t.group) || to - from <= H) {
		return;
	}
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	layout->set_width ((int) ((to - from - H) * PANGO_SCALE));
	layout->set_text (t.group->name ());
	int w, h;
	layout->get_pixel_size (w, h);
	Zedor2ezu::set_source_rgba (cr, Zedor2ezu::contrasting_text_color (fill | 0xff));
	cr->move_to (from + (to - from - w) / 2, (H - h) / 2);
	layout->show_in_cairo_context (cr);
}
