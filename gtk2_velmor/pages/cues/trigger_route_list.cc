/*
 * Gives the base's list three toggle columns, each tying a value to a second model column and to
 * the base handler that runs when the box is clicked.
 */
#include "text/i18n.h"

#include "pages/cues/trigger_route_list.h"

TriggerRouteList::TriggerRouteList ()
{
	init ();
}

void
TriggerRouteList::init ()
{
	ModelColumns& c = cols ();
	add_toggle_column (c.shown, c.every_row, &RouteListBase::on_tv_visible_changed, N_("Visible|V"), N_("Track/Bus visible ?"));
	add_toggle_column (c.on_cue_page, c.track_row, &RouteListBase::on_tv_trigger_changed, N_("Cues|C"), N_("Visible on Cues window ?"));
	add_toggle_column (c.route_active, c.active_shown, &RouteListBase::on_tv_active_changed, N_("Active|A"), N_("Track/Bus active ?"));
}
