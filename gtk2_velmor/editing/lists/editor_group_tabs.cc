/*
 * Supplies the group tabs' shared code with the editor's rows, heights and scroll offset, along a
 * vertical axis. Tabs and the routes belonging to a tab are both worked out from rows(), so the
 * two agree on which rows count and where they lie.
 */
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

#include "text/i18n.h"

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

// Turns a y within the widget into one along the whole row list: y = 30 with an offset of 200
// gives 230. The x is ignored because the tabs run vertically.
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
		// A row without a route is still added, with a null route, so that its height counts and
		// the rows below keep their positions.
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
	// The item acts on one group, so without a group nothing is added to the menu.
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
	draw_vertical_tab (cr, t);
}
