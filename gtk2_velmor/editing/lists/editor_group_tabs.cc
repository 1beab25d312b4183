#include "editing/lists/editor_group_tabs.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/menu_elems.h>
#include <pangomm/layout.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

#include "config/i18n.h"

using namespace VELMOR;

EditorGroupTabs::EditorGroupTabs (Editor& e)
	: EditorComponent (e)
{
}

double
EditorGroupTabs::visible_extent () const
{
	return get_height ();
}

double
EditorGroupTabs::primary_coordinate (double, double y) const
{
	return y + offset ();
}

std::vector<GroupTabs::Row>
EditorGroupTabs::rows () const
{
	std::vector<Row> rows;
	for (TimeAxisView* tv : _editor.get_track_views ()) {
		if (!tv->marked_for_display ()) {
			continue;
		}
		std::shared_ptr<Stripable> s = tv->stripable ();
		if (s && s->is_hidden ()) {
			/* the editor lays such a row out as not displayed */
			continue;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		rows.push_back ({ rtv ? rtv->route () : std::shared_ptr<Route> (), (int) tv->effective_height () });
	}
	return rows;
}

GroupTabs::TabList
EditorGroupTabs::compute_tabs () const
{
	return tabs_of_rows (rows ());
}

RouteList
EditorGroupTabs::routes_for_tab (Tab const* t) const
{
	return routes_centred_in (t, rows ());
}

RouteList
EditorGroupTabs::selected_routes () const
{
	RouteList routes;
	for (TimeAxisView* tv : _editor.get_selection ().tracks) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			if (rtv->route ()) {
				routes.push_back (rtv->route ());
			}
		}
	}
	return routes;
}

void
EditorGroupTabs::add_menu_items (Gtk::Menu* m, RouteGroup* g)
{
	if (!g) {
		return;
	}
	/* the group may be gone by the time the item is chosen */
	m->items ().push_back (Gtk::Menu_Helpers::MenuElem (_("Fit to Window"), [this, g] () {
		if (group_exists (g)) {
			_editor.fit_route_group (g);
		}
	}));
}

void
EditorGroupTabs::draw_tab (Cairo::RefPtr<Cairo::Context> const& cr, Tab const& t)
{
	const double top = t.start - offset ();
	const double bottom = t.end - offset ();
	if (bottom < 0 || top > visible_extent ()) {
		return;
	}
	const double W = get_width ();
	/* against the strip's right edge, rounded on its left with quarter
	 * circles as wide as the strip (half as tall as a tab shorter than
	 * twice that, so that the two never cross) */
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
