/*
 * Builds the route list's columns at construction by calling the base class's column helpers.
 */
#include "text/i18n.h"

#include "editing/lists/editor_routes.h"

EditorRoutes::EditorRoutes ()
{
	ModelColumns& c = cols ();
	// N_ only marks a string for translation and leaves it untranslated, so the helper receives
	// the original text.
	add_toggle_column (c.shown, c.every_row, &RouteListBase::on_tv_visible_changed, N_("Visible|V"), N_("Track/Bus visible ?"));
	add_toggle_column (c.on_cue_page, c.track_row, &RouteListBase::on_tv_trigger_changed, N_("Cues|C"), N_("Visible on Cues window ?"));
	add_toggle_column (c.route_active, c.active_shown, &RouteListBase::on_tv_active_changed, N_("Active|A"), N_("Track/Bus active ?"));
	append_col_input_active ();
	append_col_rec_enable ();
	append_col_rec_safe ();
	append_col_mute ();
	append_col_solo ();
	// c.route_active is the value of the Active column and the second argument here.
	add_toggle_column (c.analyzer_attached, c.route_active, &RouteListBase::on_tv_rta_enable_toggled, N_("RTA|RA"), N_("Realtime Analyzer active?"));
}
