/* The region commands that ask with a dialog or a window: transpose,
 * transform, legatize and remove overlap on the notes of the selected MIDI
 * regions, and "Choose Top..." with its layering window and its item in a
 * region's menu. */

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/actions.h"

#include "text/i18n.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/dialogs/region_layering_order_editor.h"

// Binds the region commands to editor methods and runs the one layering window. Both "Choose
// Top..." actions end in change_region_layering_order, differing only in the flag that says
// whether a context menu asked. That method makes the window on first use, then refills it from
// the clicked row. The update method goes through it again while the window is showing, and the
// menu helper offers the context-menu action only where there is a choice to make.
void
Editor::register_region_dialog_actions (Glib::RefPtr<Gtk::ActionGroup> r)
{
	reg_sens (r, "transpose-region", _("Transpose..."), sigc::mem_fun (*this, &EditingContext::transpose_region));
	reg_sens (r, "legatize-region", _("Legatize"), sigc::bind (sigc::mem_fun (*this, &EditingContext::legatize_region), false));
	reg_sens (r, "transform-region", _("Transform..."), sigc::mem_fun (*this, &EditingContext::transform_region));
	reg_sens (r, "remove-overlap", _("Remove Overlap"), sigc::bind (sigc::mem_fun (*this, &EditingContext::legatize_region), true));
	reg_sens (r, "choose-top-region", _("Choose Top..."), sigc::bind (sigc::mem_fun (*this, &Editor::change_region_layering_order), false));
	reg_sens (r, "choose-top-region-context-menu", _("Choose Top..."),
	          sigc::bind (sigc::mem_fun (*this, &Editor::change_region_layering_order), true));
}

void
Editor::change_region_layering_order (bool from_context_menu)
{
	const Temporal::timepos_t position = _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, from_context_menu, false);

	RouteTimeAxisView* row = clicked_routeview ();
	// With no clicked row the window has nothing to describe, so one left from an earlier call is
	// hidden; a refresh can therefore close it too.
	if (!row) {
		if (_layering_window) {
			_layering_window->hide ();
		}
		return;
	}
	/* a bus, or a track without a playlist: nothing to layer */
	std::shared_ptr<VELMOR::Playlist> pl = row->is_track () ? row->playlist () : nullptr;
	if (!pl) {
		return;
	}
	if (!_layering_window) {
		_layering_window.reset (new RegionLayeringOrderEditor (*this));
	}
	_layering_window->set_context (row->name (), _session, row, pl, position);
	_layering_window->maybe_present ();
}

void
Editor::update_region_layering_order_editor ()
{
	// The visibility test matters because the call below also creates and presents the window, so
	// a mere update would otherwise open it.
	if (_layering_window && _layering_window->is_visible ()) {
		change_region_layering_order (true);
	}
}

void
Editor::add_choose_top_region_item (Gtk::Menu_Helpers::MenuList& items, RegionView* rv)
{
	if (!rv || !VELMOR::Config || VELMOR::Config->get_layer_model () != VELMOR::Manual) {
		return;
	}
	if (_layering_window && _layering_window->is_visible ()) {
		return;
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
	std::shared_ptr<VELMOR::Playlist> pl = rtv && rtv->is_track () ? rtv->playlist () : nullptr;
	if (!pl) {
		return;
	}
	// Same arguments as the action's handler passes, so the regions are counted at the edit
	// position the window would be given.
	const Temporal::timepos_t where = _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, true, false);
	// One region leaves no order to choose: a count of 1 stops here, 2 goes on.
	if (pl->regions_at (where)->size () < 2) {
		return;
	}
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group (X_("Region"));
	Glib::RefPtr<Gtk::Action> a = g ? g->get_action (X_("choose-top-region-context-menu")) : Glib::RefPtr<Gtk::Action> ();
	Gtk::MenuItem* mi = a ? ActionManager::create_menu_item (a) : nullptr;
	if (!mi) {
		return;
	}
	// The menu takes ownership of the managed item and deletes it with itself.
	items.push_back (Gtk::Menu_Helpers::Element (*Gtk::manage (mi)));
}
