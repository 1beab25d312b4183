#pragma once

/* The narrow strip of route-group tabs left of the editor's row headers:
 * each run of neighbouring displayed rows whose routes share a group is a
 * tab in the group's colour (grey while the group is off), rounded on its
 * left, its name read from bottom to top. The gestures and the menu are
 * those of every group-tab strip, with "Fit to Window" for a group; a row
 * belongs to a stretch of the strip that holds its vertical middle. The
 * strip scrolls with the rows. GUI thread only. */

#include "editing/editor/editor_component.h"
#include "editing/lists/group_tabs.h"

/* Made by the editor with its canvas, packed (and managed) beside the row
 * headers. */
class EditorGroupTabs : public GroupTabs, public EditorComponent
{
public:
	explicit EditorGroupTabs (Editor&);

	/* the strip's height */
	double visible_extent () const override;
	/* the tabs of the displayed rows, top to bottom (pixels from the top of
	 * the first displayed row) */
	TabList compute_tabs () const override;
	/* y with the scroll offset; x is not used */
	double primary_coordinate (double x, double y) const override;
	/* the routes of the route rows whose middle lies inside the tab */
	VELMOR::RouteList routes_for_tab (Tab const*) const override;
	/* the routes of the selected route rows, in selection order */
	VELMOR::RouteList selected_routes () const override;

protected:
	void draw_tab (Cairo::RefPtr<Cairo::Context> const&, Tab const&) override;
	void add_menu_items (Gtk::Menu*, VELMOR::RouteGroup*) override;

private:
	/* the displayed rows, top to bottom; rows that are no route rows have
	 * no route (they take room and belong to no group) */
	std::vector<Row> rows () const;
};
