/*
 * Draws a strip of coloured tabs, one for each unbroken run of rows in the same route group, and
 * lets the pointer and a menu change the groups. compute_tabs supplies the tabs; render and a
 * button press refresh _tab_list from it, except during a drag, when _drag_tab points into that
 * list. Press, motion and release share the _drag_ fields, and the release turns the covered rows
 * into group members. Session signals come back through the GUI loop and mark the strip dirty.
 * Groups are kept as plain pointers, and group_exists tells whether such a pointer may still be
 * used.
 */
#include "editing/lists/group_tabs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtkmm/menu_elems.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "zelt/compose.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/emscale.h"
#include "zedor2ezu/keyboard.h"

#include "event_loop/gui_loop.h"
#include "config/gui_object_state.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "dialogs/routes/route_group_colors.h"
#include "dialogs/routes/route_group_dialog.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

GroupTabs::GroupTabs ()
{
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &GroupTabs::queue_draw));
}

GroupTabs::~GroupTabs ()
{
	_colors_connection.disconnect ();
	/* an open new-group dialog answers to no strip any more */
	_new_group_watches.drop_connections ();
	// The group of an unanswered dialog was never given to the session, so it is deleted here. Its
	// pointer is fetched first, and the dialog goes before the group it refers to.
	if (_new_group_dialog) {
		RouteGroup* g = _new_group_dialog->group ();
		delete _new_group_dialog;
		delete g;
		_new_group_dialog = nullptr;
	}
}

void
GroupTabs::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!s) {
		return;
	}
	s->RouteGroupPropertyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (RouteGroup* g) { route_group_property_changed (g); }, gui_loop ());
	s->RouteAddedToRouteGroup.connect (_session_connections, ZELT::invalidator (*this), [this] (RouteGroup* g, std::weak_ptr<Route> r) { route_added_to_route_group (g, r); }, gui_loop ());
	s->RouteRemovedFromRouteGroup.connect (_session_connections, ZELT::invalidator (*this), [this] (RouteGroup* g, std::weak_ptr<Route> r) { route_added_to_route_group (g, r); }, gui_loop ());
	s->RouteGroupRemoved.connect (_session_connections, ZELT::invalidator (*this), [this] () { set_dirty (); }, gui_loop ());
	set_dirty ();
}

void
GroupTabs::set_extent (double e)
{
	if (e != _given_extent) {
		_given_extent = e;
		set_dirty ();
	}
}

void
GroupTabs::set_offset (double o)
{
	if (o != _scroll_offset) {
		_scroll_offset = o;
		set_dirty ();
	}
}

void
GroupTabs::clear ()
{
	// Emptying the list in mid-drag would leave _drag_tab pointing at a destroyed tab.
	if (!_drag_tab) {
		_tab_list.clear ();
	}
}

// Only addresses are compared and g is never dereferenced, so a pointer to a group already deleted
// may be passed. Null, or no session, gives false.
bool
GroupTabs::group_exists (RouteGroup* g) const
{
	if (!g || !_session) {
		return false;
	}
	std::list<RouteGroup*> const& groups = _session->route_groups ();
	return std::find (groups.begin (), groups.end (), g) != groups.end ();
}

void
GroupTabs::on_size_request (Gtk::Requisition* r)
{
	Zedor2ezu::EmScale& em = Zedor2ezu::EmScale::by_font (UIConfiguration::instance ().get_smaller_font ());
	// The thickness follows the font: a character height of 13 gives 23.4, rounded to 23. It is
	// asked for both ways, as the strip may lie or stand.
	const float h = 1.8f * (float) em.char_pixel_height ();
	r->width = r->height = (int) std::nearbyint (h);
}

/* ---- drawing */

void
GroupTabs::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	const double w = get_width ();
	const double h = get_height ();
	if (get_sensitive ()) {
		Zedor2ezu::set_source_rgb_a (cr, UIConfiguration::instance ().color ("group tab base"), 1.0);
	} else {
		Gdk::Color const c = get_style ()->get_base (Gtk::STATE_INSENSITIVE);
		cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
	}
	cr->rectangle (0, 0, w, h);
	cr->fill ();
	if (!get_sensitive ()) {
		return;
	}
	/* while a tab is dragged the list stays as it was at the press, so
	 * that the dragged tab is drawn where the pointer has it */
	if (!_drag_tab) {
		_tab_list = compute_tabs ();
	}
	for (Tab const& t : _tab_list) {
		draw_tab (cr, t);
	}
	if (_pointer_inside && UIConfiguration::instance ().get_widget_prelight ()) {
		cr->set_source_rgba (1, 1, 1, 0.12);
		cr->rectangle (0, 0, w, h);
		cr->fill ();
	}
}

bool
GroupTabs::on_enter_notify_event (GdkEventCrossing* ev)
{
	_pointer_inside = true;
	if (UIConfiguration::instance ().get_widget_prelight ()) {
		queue_draw ();
	}
	// The probe point (1, 0) reveals the direction: with a scroll offset of 40, a result of 40
	// means x was ignored, so the strip is vertical.
	if (get_window ()) {
		/* a strip that runs down the rows: its coordinate is y */
		const bool vertical = primary_coordinate (1, 0) == _scroll_offset;
		get_window ()->set_cursor (Gdk::Cursor (vertical ? Gdk::SB_V_DOUBLE_ARROW : Gdk::SB_H_DOUBLE_ARROW));
	}
	return CairoWidget::on_enter_notify_event (ev);
}

bool
GroupTabs::on_leave_notify_event (GdkEventCrossing* ev)
{
	_pointer_inside = false;
	if (UIConfiguration::instance ().get_widget_prelight ()) {
		queue_draw ();
	}
	if (get_window ()) {
		get_window ()->set_cursor ();
	}
	return CairoWidget::on_leave_notify_event (ev);
}

// A group can vanish while a drag keeps the old list, so its pointer is checked before is_active()
// is read. During a drag that makes a new group, the tab without a group takes a palette colour;
// what remains, such as a vanished group, looks inactive.
uint32_t
GroupTabs::tab_fill (Tab const& t) const
{
	if (group_exists (t.group)) {
		return t.group->is_active () ? t.color : UIConfiguration::instance ().color ("inactive group tab");
	}
	if (!t.group && _drag_tab && _drag_is_new) {
		return Zedor2ezu::gdk_color_to_rgba (VELMOR_UI_UTILS::round_robin_palette_color (true));
	}
	return UIConfiguration::instance ().color ("inactive group tab");
}

// Merges neighbouring rows of one group into a tab and leaves a gap for rows without one. Rows of
// 20 (A), 20 (A), 30 (none) and 10 (B) give A from 0 to 40 and B from 70 to 80. A group whose rows
// are split by others gets several tabs.
GroupTabs::TabList
GroupTabs::tabs_of_rows (std::vector<Row> const& rows)
{
	TabList tabs;
	Tab run;
	int pos = 0;
	for (Row const& row : rows) {
		RouteGroup* g = row.route ? row.route->route_group () : nullptr;
		if (g != run.group) {
			if (run.group) {
				run.end = pos;
				tabs.push_back (run);
			}
			run = Tab ();
			run.start = pos;
			run.group = g;
			if (g) {
				run.color = RouteGroupColors::group_color (g);
			}
		}
		pos += row.length;
	}
	// The last run has no following row to close it, so it is closed here.
	if (run.group) {
		run.end = pos;
		tabs.push_back (run);
	}
	return tabs;
}

// A row belongs to the tab when its middle lies strictly inside it. With rows of 20 and a tab from
// 0 to 50 the middles are 10, 30 and 50, so the first two are taken and the third is not. A null
// tab gives an empty list.
RouteList
GroupTabs::routes_centred_in (Tab const* t, std::vector<Row> const& rows)
{
	RouteList routes;
	if (!t) {
		return routes;
	}
	int pos = 0;
	for (Row const& row : rows) {
		if (t->end <= pos) {
			break;
		}
		const int centre = pos + (row.length >> 1);
		if (row.route && t->start < centre && centre < t->end) {
			routes.push_back (row.route);
		}
		pos += row.length;
	}
	return routes;
}

/* ---- the pointer */

GroupTabs::Tab*
GroupTabs::click_to_tab (double c, TabList::iterator* prev, TabList::iterator* next)
{
	*prev = *next = _tab_list.end ();
	// Besides the tab under c, the walk finds the last tab that ends before c and the first that
	// starts after it, which the press uses as drag limits; end() means there is none. Stopping at
	// the first later tab relies on the list being in order of position. A tab holds its start but
	// not its end.
	Tab* under = nullptr;
	for (TabList::iterator i = _tab_list.begin (); i != _tab_list.end (); ++i) {
		if (i->start > c) {
			*next = i;
			break;
		}
		if (i->end < c) {
			*prev = i;
		}
		if (i->start <= c && c < i->end) {
			under = &*i;
		}
	}
	return under;
}

bool
GroupTabs::on_button_press_event (GdkEventButton* ev)
{
	if (!get_sensitive () || ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	if (!_drag_tab) {
		_tab_list = compute_tabs ();
	}
	const double c = primary_coordinate (ev->x, ev->y);
	TabList::iterator prev, next;
	Tab* under = click_to_tab (c, &prev, &next);
	// The dragged tab may grow only as far as its neighbours. With tabs at 0 to 40 and 100 to 140,
	// a press at 60 may cover 40 to 100; without neighbours the limits are 0 and the full extent.
	_drag_lower_limit = prev != _tab_list.end () ? prev->end : 0;
	_drag_upper_limit = next != _tab_list.end () ? next->start : extent ();

	if (ev->button == 3) {
		RouteGroup* g = under && group_exists (under->group) ? under->group : nullptr;
		if (g && Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
			remove_group (g);
		} else if (g && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
			edit_group (g);
		} else {
			get_menu (g, true)->popup (ev->button, ev->time);
		}
		return true;
	}
	if (ev->button != 1) {
		return true;
	}
	Tab* t = under;
	if (t) {
		_drag_is_new = false;
		_drag_start_routes = routes_for_tab (t);
	} else {
		_drag_is_new = true;
		// A press on empty space starts a tab of no length. Inserting it before next keeps the
		// list in order, and the list is not rebuilt until the release, so _drag_tab can go on
		// pointing at it.
		Tab fresh;
		fresh.start = fresh.end = c;
		t = &*_tab_list.insert (next, fresh);
		_drag_start_routes.clear ();
	}
	_drag_tab = t;
	_drag_has_moved = false;
	_drag_press_at = c;
	// The end nearer the pointer moves and the other stays as anchor. On a tab from 40 to 100 a
	// press at 50 gives anchor 100, edge 40 and grab 10, so moving to 65 puts the edge at 55
	// without a jump. A new tab has both ends at c and can grow either way.
	if (c < (t->start + t->end) / 2) {
		_drag_anchor = t->end;
		_drag_edge = t->start;
		_drag_grab = c - t->start;
	} else {
		_drag_anchor = t->start;
		_drag_edge = t->end;
		_drag_grab = c - t->end;
	}
	return true;
}

bool
GroupTabs::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_drag_tab) {
		return false;
	}
	const double c = primary_coordinate (ev->x, ev->y);
	// Once set this stays set, so a drag that returns to its starting point is not taken for a
	// click.
	if (c != _drag_press_at) {
		_drag_has_moved = true;
	}
	_drag_edge = c - _drag_grab;
	// min and max keep start before end even when the edge is pulled past the anchor: an anchor of
	// 100 with the edge at 130 gives 100 to 130, or 100 to 120 if 120 is the upper limit.
	_drag_tab->start = std::max (std::min (_drag_anchor, _drag_edge), _drag_lower_limit);
	_drag_tab->end = std::min (std::max (_drag_anchor, _drag_edge), _drag_upper_limit);
	set_dirty ();
	gdk_event_request_motions (ev);
	return true;
}

bool
GroupTabs::on_button_release_event (GdkEventButton* ev)
{
	if (!_drag_tab || ev->button != 1) {
		return false;
	}
	Tab* t = _drag_tab;
	if (!_drag_has_moved) {
		/* a click: the tab's group on or off; a click where no tab was
		 * leaves an empty tab that goes at the next redraw */
		if (group_exists (t->group)) {
			t->group->set_active (!t->group->is_active (), this);
		}
	} else {
		RouteList const routes = routes_for_tab (t);
		if (!routes.empty ()) {
			if (_drag_is_new) {
				run_new_group_dialog (&routes, false);
			} else if (group_exists (t->group)) {
				RouteGroup* g = t->group;
				for (std::shared_ptr<Route> const& r : routes) {
					g->add (r);
				}
				/* only the routes the tab covered at the press and covers
				 * no more leave: the group's others stay */
				if (std::shared_ptr<RouteList const> all = _session ? _session->get_routes () : std::shared_ptr<RouteList const> ()) {
					for (std::shared_ptr<Route> const& r : *all) {
						if (std::find (_drag_start_routes.begin (), _drag_start_routes.end (), r) != _drag_start_routes.end ()
						    && std::find (routes.begin (), routes.end (), r) == routes.end ()) {
							g->remove (r);
						}
					}
				}
			}
		}
	}
	// With the pointer cleared, the next render rebuilds the list and so discards the dragged
	// shape.
	_drag_tab = nullptr;
	_drag_start_routes.clear ();
	set_dirty ();
	return true;
}

/* ---- colours */

void
GroupTabs::emit_gui_changed_for_members (std::shared_ptr<RouteList> const& routes)
{
	PresentationInfo::suspend_change_signal ();
	if (routes) {
		for (std::shared_ptr<Route> const& r : *routes) {
			r->presentation_info ().PropertyChanged (ZELT::PropertyChange (Properties::color));
		}
	}
	PresentationInfo::unsuspend_change_signal ();
}

void
GroupTabs::route_group_property_changed (RouteGroup* g)
{
	if (group_exists (g)) {
		emit_gui_changed_for_members (g->route_list ());
	}
	set_dirty ();
}

void
GroupTabs::route_added_to_route_group (RouteGroup*, std::weak_ptr<Route> w)
{
	// Runs for additions and removals alike. The weak pointer may have expired by the time the GUI
	// loop delivers the signal.
	std::shared_ptr<Route> r = w.lock ();
	if (!r) {
		return;
	}
	r->presentation_info ().PropertyChanged (ZELT::PropertyChange (Properties::color));
	set_dirty ();
}

/* ---- the menu */

void
GroupTabs::add_new_from_items (Gtk::Menu& menu)
{
	using namespace Gtk::Menu_Helpers;
	for (bool with_master : { false, true }) {
		Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		sub->set_name ("VelmorContextMenu");
		MenuList& items = sub->items ();
		items.push_back (MenuElem (_("Selection..."), [this, with_master] () { new_from_selection (with_master); }));
		items.push_back (MenuElem (_("Record Enabled..."), [this, with_master] () { new_from_rec_enabled (with_master); }));
		items.push_back (MenuElem (_("Soloed..."), [this, with_master] () { new_from_soloed (with_master); }));
		menu.items ().push_back (MenuElem (with_master ? _("Create New Group with Master From...") : _("Create New Group From..."), *sub));
	}
}

void
GroupTabs::add_vca_items (Gtk::Menu& menu, VCAList const& masters, char const* label, std::function<void (uint32_t)> const& assign)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
	sub->set_name ("VelmorContextMenu");
	MenuList& items = sub->items ();
	// Number 0 asks for a new VCA. The other items keep the number and not the VCA, so they do not
	// hold it alive, and the assignment looks it up again when chosen.
	items.push_back (MenuElem ("New", [assign] () { assign (0); }));
	for (std::shared_ptr<VCA> const& v : masters) {
		const uint32_t n = v->number ();
		const std::string name = v->name ().empty () ? ZELT::string_compose ("VCA %1", n) : v->name ();
		items.push_back (MenuElem (name, [assign, n] () { assign (n); }));
	}
	menu.items ().push_back (MenuElem (label, *sub));
}

Gtk::Menu*
GroupTabs::get_menu (RouteGroup* g, bool in_tab_area)
{
	using namespace Gtk::Menu_Helpers;
	// Replacing the last menu destroys it, so the returned pointer is good only until the next
	// call.
	_popup_menu.reset (new Gtk::Menu);
	_popup_menu->set_name ("VelmorContextMenu");
	Gtk::Menu& menu = *_popup_menu;
	MenuList& items = menu.items ();
	VCAList const masters = _session ? _session->vca_manager ().vcas () : VCAList ();
	if (g && !group_exists (g)) {
		g = nullptr;
	}
	/* an item for the group does nothing once the group has gone */
	auto on_group = [this, g] (std::function<void (RouteGroup*)> f) {
		return [this, g, f] () {
			if (group_exists (g)) {
				f (g);
			}
		};
	};

	if (!in_tab_area) {
		add_new_from_items (menu);
		if (g) {
			items.push_back (SeparatorElem ());
		}
	}
	if (g) {
		items.push_back (MenuElem (_("Edit Group..."), on_group ([this] (RouteGroup* rg) { edit_group (rg); })));
		items.push_back (MenuElem (_("Collect Group"), on_group ([this] (RouteGroup* rg) { collect (rg); })));
		items.push_back (MenuElem (_("Remove Group"), on_group ([this] (RouteGroup* rg) { remove_group (rg); })));
		items.push_back (SeparatorElem ());
		if (g->slaved ()) {
			const uint32_t n = g->group_master_number ();
			items.push_back (MenuElem (_("Drop Group from VCA..."), on_group ([this, n] (RouteGroup* rg) { unassign_group_to_master (rg, n); })));
		} else {
			add_vca_items (menu, masters, _("Assign Group to VCA..."), [this, g] (uint32_t n) {
				if (group_exists (g)) {
					assign_group_to_master (g, n, true);
				}
			});
		}
		items.push_back (SeparatorElem ());
		if (g->has_subgroup ()) {
			items.push_back (MenuElem (_("Remove Subgroup Bus"), on_group ([this] (RouteGroup* rg) { un_subgroup (rg); })));
		} else {
			items.push_back (MenuElem (_("Add New Subgroup Bus"), on_group ([this] (RouteGroup* rg) { subgroup (rg, false, PreFader); })));
			items.back ().set_sensitive (g->can_subgroup (false, PostFader));
			items.push_back (MenuElem (_("Add New Aux Bus (pre-fader)"), on_group ([this] (RouteGroup* rg) { subgroup (rg, true, PreFader); })));
			items.back ().set_sensitive (g->can_subgroup (true, PreFader));
			items.push_back (MenuElem (_("Add New Aux Bus (post-fader)"), on_group ([this] (RouteGroup* rg) { subgroup (rg, true, PostFader); })));
			items.back ().set_sensitive (g->can_subgroup (true, PostFader));
		}
		items.push_back (SeparatorElem ());
	}
	add_menu_items (&menu, g);
	if (in_tab_area) {
		add_new_from_items (menu);
	}
	items.push_back (SeparatorElem ());
	add_vca_items (menu, masters, _("Assign Selection to VCA..."), [this] (uint32_t n) { assign_selection_to_master (n); });
	add_vca_items (menu, masters, _("Assign Record Enabled to VCA..."), [this] (uint32_t n) { assign_recenabled_to_master (n); });
	add_vca_items (menu, masters, _("Assign Soloed to VCA..."), [this] (uint32_t n) { assign_soloed_to_master (n); });
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Enable All Groups"), [this] () { activate_all (); }));
	items.push_back (MenuElem (_("Disable All Groups"), [this] () { disable_all (); }));
	return &menu;
}

/* ---- group operations */

void
GroupTabs::run_new_group_dialog (RouteList const* routes, bool with_master)
{
	// A null list means a group that starts without members; an empty list means there was nothing
	// to group, and then no dialog opens.
	if (!_session || (routes && routes->empty ())) {
		return;
	}
	if (_new_group_dialog) {
		/* one new group at a time: the open dialog comes forward */
		_new_group_dialog->present ();
		return;
	}
	// The group belongs to this object until the dialog is accepted and the session takes it;
	// otherwise the destructor or new_group_dialog_finished deletes it.
	RouteGroup* g = new RouteGroup (*_session, "");
	RouteGroupDialog* d = new RouteGroupDialog (g, true);
	_new_group_dialog = d;
	std::shared_ptr<RouteList const> copy;
	_new_group_watches.drop_connections ();
	if (routes) {
		// The caller's list may be a local that is gone before the answer comes, so the response
		// handler holds a copy of its own.
		copy.reset (new RouteList (*routes));
		/* a route that goes while the dialog is open: no group */
		for (std::shared_ptr<Route> const& r : *routes) {
			r->DropReferences.connect (_new_group_watches, ZELT::invalidator (*d), [d] () { d->response (Gtk::RESPONSE_CANCEL); }, gui_loop ());
		}
	}
	d->signal_response ().connect ([this, d, copy, with_master] (int response) { new_group_dialog_finished (response, d, copy, with_master); });
	present_dialog (*d);
}

void
GroupTabs::present_dialog (Gtk::Window& d)
{
	/* over the window of the strip, not behind it */
	if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
		if (top->get_is_toplevel ()) {
			d.set_transient_for (*top);
			d.set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
		}
	}
	d.present ();
}

void
GroupTabs::new_group_dialog_finished (int response, RouteGroupDialog* d, std::shared_ptr<RouteList const> routes, bool with_master)
{
	if (d != _new_group_dialog) {
		return; /* answered already */
	}
	_new_group_watches.drop_connections ();
	RouteGroup* g = d->group ();
	bool added = false;
	if (response == Gtk::RESPONSE_OK) {
		if (!d->name_check ()) {
			/* the dialog said why; it stays for another answer */
			return;
		}
		if (_session) {
			_session->add_route_group (g);
			added = true;
			if (routes) {
				for (std::shared_ptr<Route> const& r : *routes) {
					g->add (r);
				}
				// The master is assigned after the routes have been added; 0 asks for a new VCA,
				// which takes the group's name.
				if (with_master) {
					assign_group_to_master (g, 0, true);
				}
			}
		}
	}
	// Cleared before finish(), so that a second response fails the test at the top and is ignored.
	_new_group_dialog = nullptr;
	/* the dialog goes once its handler has returned; a group the session
	 * did not take goes after it */
	d->finish ();
	if (!added) {
		Glib::signal_idle ().connect ([g] () {
			delete g;
			return false;
		}, Glib::PRIORITY_HIGH_IDLE);
	}
	set_dirty ();
}

void
GroupTabs::edit_group (RouteGroup* g)
{
	if (!g) {
		return;
	}
	RouteGroupDialog* d = new RouteGroupDialog (g, false);
	d->signal_response ().connect ([this, d] (int response) { edit_group_dialog_finished (response, d); });
	present_dialog (*d);
}

void
GroupTabs::edit_group_dialog_finished (int, RouteGroupDialog* d)
{
	d->finish ();
	set_dirty ();
}

void
GroupTabs::remove_group (RouteGroup* g)
{
	if (!_session || !group_exists (g)) {
		return;
	}
	// The member list is copied before the removal because g must not be used afterwards, yet its
	// former members still have to refresh their colour.
	std::shared_ptr<RouteList> members (new RouteList (*g->route_list ()));
	_session->remove_route_group (g);
	emit_gui_changed_for_members (members);
	set_dirty ();
}

// Moves the group's routes together behind its first one and shifts the routes in between back.
// With A, x, B, y at 0 to 3 and a group of A and B, A stays at 0, x moves to 2, B to 1, and y is
// never reached and keeps 3.
void
GroupTabs::collect (RouteGroup* g)
{
	if (!_session || !group_exists (g)) {
		return;
	}
	RouteList group_routes (*g->route_list ());
	// Both lists need the same sort rule, since the walk below compares only the next member with
	// the next route.
	group_routes.sort (Stripable::Sorter (false));
	const int n = group_routes.size ();
	RouteList all = _session->get_routelist (false, PresentationInfo::MixerRoutes);
	all.sort (Stripable::Sorter (false));

	// Halfway through, two routes can share a number, as x and B share 2 in the example, so the
	// change signal is held until the order is complete.
	PresentationInfo::suspend_change_signal ();
	RouteList::iterator i = group_routes.begin ();
	RouteList::iterator j = all.begin ();
	// coll is the next place for a member, -1 until the first is met. diff counts the members
	// still to come, which is how far a route between them moves back.
	int coll = -1;
	int diff = 0;
	while (i != group_routes.end () && j != all.end ()) {
		const int k = (*j)->presentation_info ().order ();
		if (*j == *i) {
			if (coll == -1) {
				coll = k;
				diff = n - 1;
			} else {
				--diff;
			}
			(*j)->set_presentation_order (coll);
			++coll;
			++i;
		} else {
			(*j)->set_presentation_order (k + diff);
		}
		++j;
	}
	PresentationInfo::unsuspend_change_signal ();
}

void
GroupTabs::set_activation (RouteGroup* g, bool yn)
{
	if (g) {
		g->set_active (yn, this);
	}
	set_dirty ();
}

void
GroupTabs::activate_all ()
{
	if (_session) {
		// The loop runs over a copy, so a change to the session's list while a group is switched
		// does not invalidate the iterator.
		for (RouteGroup* g : std::list<RouteGroup*> (_session->route_groups ())) {
			set_activation (g, true);
		}
	}
}

void
GroupTabs::disable_all ()
{
	if (_session) {
		for (RouteGroup* g : std::list<RouteGroup*> (_session->route_groups ())) {
			set_activation (g, false);
		}
	}
}

void
GroupTabs::subgroup (RouteGroup* g, bool aux, Placement p)
{
	if (g) {
		g->make_subgroup (aux, p);
	}
}

void
GroupTabs::un_subgroup (RouteGroup* g)
{
	if (g) {
		g->destroy_subgroup ();
	}
}

void
GroupTabs::new_from_selection (bool with_master)
{
	RouteList const rl = selected_routes ();
	run_new_group_dialog (&rl, with_master);
}

void
GroupTabs::new_from_rec_enabled (bool with_master)
{
	RouteList const rl = get_rec_enabled ();
	run_new_group_dialog (&rl, with_master);
}

void
GroupTabs::new_from_soloed (bool with_master)
{
	RouteList const rl = get_soloed ();
	run_new_group_dialog (&rl, with_master);
}

RouteList
GroupTabs::get_rec_enabled () const
{
	RouteList rl;
	if (!_session) {
		return rl;
	}
	for (std::shared_ptr<Route> const& r : *_session->get_routes ()) {
		// Routes that are not tracks fall out at the cast.
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (t && t->rec_enable_control () && t->rec_enable_control ()->get_value () != 0) {
			rl.push_back (r);
		}
	}
	return rl;
}

RouteList
GroupTabs::get_soloed () const
{
	RouteList rl;
	if (!_session) {
		return rl;
	}
	for (std::shared_ptr<Route> const& r : _session->get_routelist (false, PresentationInfo::MixerRoutes)) {
		if (r->is_master ()) {
			continue;
		}
		if (r->solo_control () && r->solo_control ()->soloed ()) {
			rl.push_back (r);
		}
	}
	return rl;
}

void
GroupTabs::assign_selection_to_master (uint32_t n)
{
	// The label names a newly made VCA only; the two methods below pass an empty name, which
	// leaves a new VCA's name as it was made.
	assign_some_to_master (n, selected_routes (), _("Selection"));
}

void
GroupTabs::assign_recenabled_to_master (uint32_t n)
{
	assign_some_to_master (n, get_rec_enabled (), std::string ());
}

void
GroupTabs::assign_soloed_to_master (uint32_t n)
{
	assign_some_to_master (n, get_soloed (), std::string ());
}

uint32_t
GroupTabs::new_master () const
{
	// Callers check _session first. Returns the number of the last VCA in the list, taken to be
	// the one just made, or 0 on failure, which the callers treat as a reason to stop.
	VCAManager& vm = _session->vca_manager ();
	if (vm.create_vca (1, std::string ()).empty ()) {
		return 0;
	}
	VCAList const all = vm.vcas ();
	return all.empty () ? 0 : all.back ()->number ();
}

void
GroupTabs::assign_some_to_master (uint32_t n, RouteList const& routes, std::string const& name)
{
	if (!_session) {
		return;
	}
	// Remembered now because the next step overwrites n; an existing VCA keeps its name.
	const bool made = n == 0;
	if (made && (n = new_master ()) == 0) {
		return;
	}
	std::shared_ptr<VCA> master = _session->vca_manager ().vca_by_number (n);
	if (!master || routes.empty ()) {
		return;
	}
	for (std::shared_ptr<Route> const& r : routes) {
		r->assign (master);
	}
	if (made && !name.empty ()) {
		master->set_name (name);
	}
}

void
GroupTabs::assign_group_to_master (RouteGroup* g, uint32_t n, bool rename_master) const
{
	if (!_session || !g) {
		return;
	}
	if (n == 0 && (n = new_master ()) == 0) {
		return;
	}
	std::shared_ptr<VCA> master = _session->vca_manager ().vca_by_number (n);
	if (!master) {
		return;
	}
	g->assign_master (master);
	if (rename_master) {
		master->set_name (g->name ());
	}
}

void
GroupTabs::unassign_group_to_master (RouteGroup* g, uint32_t n) const
{
	if (!_session || !g) {
		return;
	}
	if (std::shared_ptr<VCA> master = _session->vca_manager ().vca_by_number (n)) {
		g->unassign_master (master);
	}
}

void
GroupTabs::draw_vertical_tab (Cairo::RefPtr<Cairo::Context> const& cr, Tab const& t)
{
	// Tab positions count from the start of the rows, so the scroll offset is taken off; tabs
	// wholly outside the visible part are skipped.
	const double top = t.start - offset ();
	const double bottom = t.end - offset ();
	if (bottom < 0 || top > visible_extent ()) {
		return;
	}
	const double W = get_width ();
	// The tab is flat on the right and rounded on the left. Capping the radius at half the length
	// keeps the two arcs from crossing: at width 20, a length of 100 gives 20, and a length of 10
	// gives 5, a half circle against the right edge.
	const double r = std::min (W, (bottom - top) / 2);
	const uint32_t fill = tab_fill (t);
	Zedor2ezu::set_source_rgb_a (cr, fill, 1.0);
	cr->move_to (W - r, top + r);
	cr->arc (W, top + r, r, M_PI, 1.5 * M_PI);
	cr->line_to (W, bottom);
	cr->arc (W, bottom - r, r, 0.5 * M_PI, M_PI);
	cr->line_to (W - r, top + r);
	cr->fill ();
	// The name gets the tab's length less W, which must be positive: 100 long and 20 wide leaves
	// 80 pixels. The check of the group also guards the name() call.
	if (!group_exists (t.group) || t.end - t.start <= W) {
		return;
	}
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	layout->set_text (t.group->name ());
	layout->set_width ((int) ((t.end - t.start - W) * PANGO_SCALE));
	int tw, th;
	layout->get_pixel_size (tw, th);
	// After the quarter turn the text runs upwards from this point, so y is its lower end. With
	// top 0, bottom 100 and a text 60 long it starts at 80 and ends at 20, centred.
	cr->move_to ((W - th) * 0.5, (top + bottom + tw) * 0.5);
	Zedor2ezu::set_source_rgba (cr, Zedor2ezu::contrasting_text_color (fill | 0xff));
	// The rotation has to be undone afterwards, or whatever is drawn next in this context would be
	// turned too.
	cr->save ();
	cr->rotate (-M_PI / 2);
	layout->show_in_cairo_context (cr);
	cr->restore ();
}
