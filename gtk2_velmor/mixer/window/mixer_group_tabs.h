#pragma once

/* The band above the mixer's strips that shows the route groups: every run
 * of adjacent shown strips of one group is a rounded tab in the group's
 * colour, labelled with its name. The gestures and the menu are those of
 * every group-tab strip; a strip belongs to a stretch of the band that
 * covers more than half of its width.
 * GUI thread only. */

#include "editing/lists/group_tabs.h"

class Mixer_UI;

/* Made by MixerStripPanes::build and held by Mixer_UI (group_tabs ()); its
 * tabs are worked out from the mixer's shown strips each time they are
 * computed, it keeps no strip list of its own. */
class MixerGroupTabs : public GroupTabs
{
public:
	MixerGroupTabs (Mixer_UI&);

	double visible_extent () const override;
	TabList compute_tabs () const override;
	double primary_coordinate (double x, double y) const override;
	VELMOR::RouteList routes_for_tab (Tab const*) const override;
	/* the routes of the strips the mixer's commands act on */
	VELMOR::RouteList selected_routes () const override;

	/* the group under a position of the band, or none */
	VELMOR::RouteGroup* group_at (double x) const;

protected:
	void draw_tab (Cairo::RefPtr<Cairo::Context> const&, Tab const&) override;

private:
	/* the shown strips that take part, left to right */
	std::vector<Row> rows () const;
	Mixer_UI& _mixer;
};
