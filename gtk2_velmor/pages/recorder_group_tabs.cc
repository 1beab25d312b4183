#include "pages/recorder_group_tabs.h"

#include <algorithm>
#include <cmath>

#include <pangomm/layout.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "config/gui_loop.h"
#include "config/i18n.h"
#include "config/ui_config.h"
#include "config/utils.h"
#include "strips/route/route_group_dialog.h"
#include "pages/recorder_ui.h"
#include "pages/track_record_axis.h"

using namespace VELMOR;

RecorderGroupTabs::RecorderGroupTabs (RecorderUI* page)
	: _page (page)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
}

void
RecorderGroupTabs::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!s) {
		return;
	}
	/* groups switched on or off, renamed, recoloured, or changing members */
	s->RouteGroupPropertyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (RouteGroup*) { set_dirty (); }, gui_loop ());
	s->RouteAddedToRouteGroup.connect (_session_connections, ZELT::invalidator (*this), [this] (RouteGroup*, std::weak_ptr<Route>) { set_dirty (); }, gui_loop ());
	s->RouteRemovedFromRouteGroup.connect (_session_connections, ZELT::invalidator (*this), [this] (RouteGroup*, std::weak_ptr<Route>) { set_dirty (); }, gui_loop ());
	set_dirty ();
}

void
RecorderGroupTabs::on_size_request (Gtk::Requisition* r)
{
	r->width = std::max (16, (int) rint (16 * UIConfiguration::instance ().get_ui_scale ()));
	r->height = 16;
}

std::vector<RecorderGroupTabs::Tab>
RecorderGroupTabs::compute_tabs () const
{
	std::vector<Tab> tabs;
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
				run.rgba = g->rgba ();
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

std::vector<std::shared_ptr<Route>>
RecorderGroupTabs::routes_for_tab (Tab const& t) const
{
	std::vector<std::shared_ptr<Route>> routes;
	int y = 0;
	for (TrackRecordAxis* row : _page->visible_recorders ()) {
		if (y >= t.end) {
			break;
		}
		const int h = row->get_height ();
		const int mid = y + h / 2;
		if (t.start < mid && mid < t.end) {
			routes.push_back (row->route ());
		}
		y += h;
	}
	return routes;
}

void
RecorderGroupTabs::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* area)
{
	if (area) {
		cr->rectangle (area->x, area->y, area->width, area->height);
		cr->clip ();
	}
	Zedor2ezu::set_source_rgba (cr, UIConfiguration::instance ().color ("theme:bg"));
	cr->paint ();
	std::vector<Tab> tabs = compute_tabs ();
	if (_dragging) {
		/* the dragged tab as it stands now, in place of its group's tab */
		tabs.erase (std::remove_if (tabs.begin (), tabs.end (), [this] (Tab const& t) { return t.group && t.group == _drag_tab.group; }), tabs.end ());
		tabs.push_back (_drag_tab);
	}
	for (Tab const& t : tabs) {
		draw_tab (cr, t);
	}
}

double
RecorderGroupTabs::visible_extent () const
{
	return get_height ();
}

void
RecorderGroupTabs::draw_tab (Cairo::RefPtr<Cairo::Context> const& cr, Tab const& t)
{
	const double W = get_width ();
	const double r = W;
	uint32_t fill = t.group && t.group->is_active () ? t.rgba : UIConfiguration::instance ().color ("inactive group tab");
	if (!t.group && _dragging && _drag_new) {
		/* the colour the new group will get */
		fill = Zedor2ezu::gdk_color_to_rgba (VELMOR_UI_UTILS::round_robin_palette_color (true));
	}
	Zedor2ezu::set_source_rgb_a (cr, fill, 1.0);
	cr->move_to (0, t.start + r);
	cr->arc (W, t.start + r, r, M_PI, 1.5 * M_PI);
	cr->line_to (W, t.end);
	cr->arc (W, t.end - r, r, 0.5 * M_PI, M_PI);
	cr->line_to (0, t.start + r);
	cr->fill ();
	if (!t.group || t.end - t.start <= W) {
		return;
	}
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	layout->set_text (t.group->name ());
	layout->set_width ((int) ((t.end - (t.start + r)) * PANGO_SCALE));
	int tw, th;
	layout->get_pixel_size (tw, th);
	cr->move_to ((W - th) * 0.5, (t.start + t.end + tw) * 0.5);
	Zedor2ezu::set_source_rgba (cr, Zedor2ezu::contrasting_text_color (fill | 0xff));
	cr->save ();
	cr->rotate (-M_PI / 2);
	layout->show_in_cairo_context (cr);
	cr->restore ();
}

bool
RecorderGroupTabs::on_button_press_event (GdkEventButton* ev)
{
	if (!get_sensitive () || ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	using Zedor2ezu::Keyboard;
	/* the tabs run down the strip: only y counts */
	const double y = ev->y;
	std::vector<Tab> const tabs = compute_tabs ();
	Tab const* under = nullptr;
	Tab const* before = nullptr;
	Tab const* after = nullptr;
	for (Tab const& t : tabs) {
		if (y >= t.start && y < t.end) {
			under = &t;
		} else if (t.end <= y) {
			before = &t;
		} else if (!after && t.start > y) {
			after = &t;
		}
	}
	if (ev->button == 3) {
		RouteGroup* g = under ? under->group : nullptr;
		if (g && Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
			if (_session) {
				_session->remove_route_group (g);
			}
		} else if (g && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
			RouteGroupDialog d (g, false);
			d.run ();
		} else {
			build_menu (g)->popup (3, ev->time);
		}
		set_dirty ();
		return true;
	}
	if (ev->button != 1) {
		return true;
	}
	_dragging = true;
	_moved = false;
	_drag_first = y;
	if (under) {
		/* the nearer end of the tab moves, between its neighbours */
		_drag_new = false;
		_drag_tab = *under;
		_drag_moving_end = (y - under->start) > (under->end - y);
		if (_drag_moving_end) {
			_drag_min = under->start;
			_drag_max = after ? after->start : visible_extent ();
		} else {
			_drag_min = before ? before->end : 0;
			_drag_max = under->end;
		}
		_initial_routes = routes_for_tab (*under);
	} else {
		/* a new tab, of no length yet */
		_drag_new = true;
		_drag_moving_end = true;
		_drag_tab = Tab ();
		_drag_tab.start = _drag_tab.end = y;
		_drag_min = before ? before->end : 0;
		_drag_max = after ? after->start : visible_extent ();
		_initial_routes.clear ();
	}
	return true;
}

bool
RecorderGroupTabs::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_dragging) {
		return false;
	}
	const double y = std::min (_drag_max, std::max (_drag_min, ev->y));
	if (_drag_new) {
		/* a new tab grows either way from where it began */
		_drag_tab.start = std::min (_drag_first, y);
		_drag_tab.end = std::max (_drag_first, y);
	} else if (_drag_moving_end) {
		_drag_tab.end = y;
	} else {
		_drag_tab.start = y;
	}
	if (y != _drag_first) {
		_moved = true;
	}
	set_dirty ();
	return true;
}

bool
RecorderGroupTabs::on_button_release_event (GdkEventButton* ev)
{
	if (ev->button != 1 || !_dragging) {
		return false;
	}
	Tab const t = _drag_tab;
	const bool moved = _moved;
	const bool made_new = _drag_new;
	std::vector<std::shared_ptr<Route>> const initial = _initial_routes;
	_dragging = false;
	_moved = false;
	_initial_routes.clear ();

	if (!moved) {
		/* a click: the tab's group on or off */
		if (!made_new && t.group) {
			t.group->set_active (!t.group->is_active (), this);
		}
	} else if (made_new) {
		std::vector<std::shared_ptr<Route>> const routes = routes_for_tab (t);
		if (!routes.empty ()) {
			run_new_group_dialog (routes);
		}
	} else if (t.group) {
		/* the group holds the rows the tab covers now */
		std::vector<std::shared_ptr<Route>> const routes = routes_for_tab (t);
		for (std::shared_ptr<Route> const& r : routes) {
			if (r->route_group () != t.group) {
				t.group->add (r);
			}
		}
		for (std::shared_ptr<Route> const& r : initial) {
			if (std::find (routes.begin (), routes.end (), r) == routes.end ()) {
				t.group->remove (r);
			}
		}
	}
	set_dirty ();
	return true;
}

void
RecorderGroupTabs::run_new_group_dialog (std::vector<std::shared_ptr<Route>> const& routes)
{
	if (!_session) {
		return;
	}
	RouteGroup* ng = new RouteGroup (*_session, "");
	RouteGroupDialog d (ng, true);
	if (d.run () == Gtk::RESPONSE_OK && d.name_check ()) {
		_session->add_route_group (ng);
		for (std::shared_ptr<Route> const& r : routes) {
			ng->add (r);
		}
	} else {
		delete ng;
	}
}

Gtk::Menu*
RecorderGroupTabs::build_menu (RouteGroup* g)
{
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _menu->items ();
	Session* s = _session;
	if (!s) {
		return _menu.get ();
	}
	/* the page selects no rows: the new group starts empty */
	items.push_back (MenuElem (_("Create New Group From Selection..."), [this] () {
		run_new_group_dialog (std::vector<std::shared_ptr<Route>> ());
		set_dirty ();
	}));
	if (g) {
		items.push_back (MenuElem (_("Edit Group..."), [this, g] () {
			RouteGroupDialog d (g, false);
			d.run ();
			set_dirty ();
		}));
		items.push_back (MenuElem (_("Remove Group"), [this, s, g] () {
			s->remove_route_group (g);
			set_dirty ();
		}));
	}
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Enable All Groups"), [this, s] () {
		for (RouteGroup* rg : s->route_groups ()) {
			rg->set_active (true, this);
		}
		set_dirty ();
	}));
	items.push_back (MenuElem (_("Disable All Groups"), [this, s] () {
		for (RouteGroup* rg : s->route_groups ()) {
			rg->set_active (false, this);
		}
		set_dirty ();
	}));
	return _menu.get ();
}
