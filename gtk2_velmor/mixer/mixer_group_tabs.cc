/*
 * Draws the band of group tabs and turns presses and drags on it into changes of route groups.
 * compute_tabs derives the tabs from the shown strips on each call, and drawing, hit testing and
 * presses all use it, so no tab list can go stale. A press stores what is dragged in _drag_kind
 * and _drag_tab, motion moves the tab's edges, and the release calls finish_drag, which asks
 * routes_for_span for the strips covered. Both walks over the strips must skip the same ones and
 * use the same widths, or a drag would pick strips other than those under the tab.
 */
#include "mixer/mixer_group_tabs.h"

#include <cmath>

#include <pangomm/layout.h>

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "config/i18n.h"
#include "config/ui_config.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "strips/route/route_group_dialog.h"

using namespace VELMOR;

MixerGroupTabs::MixerGroupTabs (Mixer_UI& m)
	: _mixer (m)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON1_MOTION_MASK);
}

// The width of 1 lets the band take whatever its container gives it. The height is 16 times the UI
// scale but at least 12: scale 2 gives 32, scale 0.5 gives 12 rather than 8.
void
MixerGroupTabs::on_size_request (Gtk::Requisition* r)
{
	r->width = 1;
	r->height = std::max (12, (int) rint (16 * UIConfiguration::instance ().get_ui_scale ()));
}

// Walks the strips from the left and closes a tab whenever the group changes. Widths 100, 100, 80
// with groups A, A and none give one tab from 0 to 200. Strips without a group advance x but make
// no tab, so a group interrupted by them gets two.
std::vector<MixerGroupTabs::Tab>
MixerGroupTabs::compute_tabs () const
{
	std::vector<Tab> tabs;
	double x = 0;
	RouteGroup* current = 0;
	Tab tab { 0, 0, 0, 0 };
	for (MixerStrip* ms : _mixer.shown_strips ()) {
		std::shared_ptr<Route> r = ms->route ();
		if (!r || (r->presentation_info ().flags () & 0xA060) || r->praxel_bus_number () != 0) {
			continue;
		}
		RouteGroup* g = r->route_group ();
		if (g != current) {
			if (current) {
				tab.to = x;
				tabs.push_back (tab);
			}
			current = g;
			tab = Tab { x, x, g ? (g->has_color () ? g->rgba () : 0x808080ff) : 0, g };
		}
		// GTK gives a widget an allocation of 1 pixel until it is first laid out; till then the
		// strip's own width is used.
		x += ms->get_allocation ().get_width () > 1 ? ms->get_allocation ().get_width () : ms->get_width ();
	}
	// The last run has no following strip to close it.
	if (current) {
		tab.to = x;
		tabs.push_back (tab);
	}
	return tabs;
}

RouteGroup*
MixerGroupTabs::group_at (double x) const
{
	for (Tab const& t : compute_tabs ()) {
		if (x >= t.from && x < t.to) {
			return t.group;
		}
	}
	return 0;
}

void
MixerGroupTabs::set_dirty ()
{
	queue_draw ();
}

void
MixerGroupTabs::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	double const r = get_height ();
	double br, bg, bb, ba;
	Zedor2ezu::color_to_rgba (UIConfiguration::instance ().color ("theme:bg"), br, bg, bb, ba);
	cr->set_source_rgba (br, bg, bb, 1.0);
	cr->paint ();
	std::vector<Tab> tabs = compute_tabs ();
	if (_dragging) {
		/* the tab as the drag leaves it, over the others */
		tabs.erase (std::remove_if (tabs.begin (), tabs.end (), [this] (Tab const& t) { return t.group && t.group == _drag_tab.group; }), tabs.end ());
		// Pushed last, so it is painted on top.
		tabs.push_back (_drag_tab);
	}
	for (Tab const& t : tabs) {
		uint32_t c = t.group && t.group->is_active () ? t.color : UIConfiguration::instance ().color ("inactive group tab");
		double red, green, blue, a;
		Zedor2ezu::color_to_rgba (c, red, green, blue, a);
		cr->set_source_rgba (red, green, blue, 1.0);
		// With a height of 16, a tab from 0 to 100 starts at (0, 16), curves up to (16, 0), runs
		// to (84, 0) and curves down to (100, 16).
		cr->arc (t.from + r, r, r, M_PI, 1.5 * M_PI);
		cr->line_to (t.to - r, 0);
		cr->arc (t.to - r, r, r, 1.5 * M_PI, 2 * M_PI);
		cr->line_to (t.from, r);
		cr->fill ();
		if (t.group && t.to - t.from > r) {
			Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
			layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
			layout->set_width ((int) ((t.to - t.from - r) * PANGO_SCALE));
			layout->set_text (t.group->name ());
			int w, h;
			layout->get_pixel_size (w, h);
			double tr, tg, tb, ta;
			Zedor2ezu::color_to_rgba (Zedor2ezu::contrasting_text_color (Zedor2ezu::rgba_to_color (red, green, blue, 1.0)), tr, tg, tb, ta);
			cr->set_source_rgba (tr, tg, tb, 1.0);
			cr->move_to (t.from + (t.to - t.from - w) / 2, (r - h) / 2);
			layout->show_in_cairo_context (cr);
		}
	}
}

// The menu is built anew for each popup and owned by _menu, so the returned pointer holds only
// until the next call. Without a session it is empty.
Gtk::Menu*
MixerGroupTabs::build_menu (RouteGroup* g)
{
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _menu->items ();
	Session* s = _mixer.session ();
	if (!s) {
		return _menu.get ();
	}
	items.push_back (MenuElem (_("Create New Group From Selection..."), [this, s] () {
		RouteGroup* ng = new RouteGroup (*s, "");
		RouteGroupDialog* d = new RouteGroupDialog (ng, true);
		// The group belongs to this handler until add_route_group takes it; a cancelled dialog or
		// a refused name must delete it.
		if (d->run () == Gtk::RESPONSE_OK && d->name_check ()) {
			s->add_route_group (ng);
			for (MixerStrip* ms : _mixer.targets ()) {
				ng->add (ms->route ());
			}
		} else {
			delete ng;
		}
		delete d;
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

bool
MixerGroupTabs::on_button_press_event (GdkEventButton* ev)
{
	if (!get_sensitive ()) {
		return true;
	}
	RouteGroup* g = group_at (ev->x);
	if (ev->button == 3) {
		build_menu (g)->popup (3, ev->time);
		return true;
	}
	// A double click also arrives as GDK_2BUTTON_PRESS, which is left alone so that it doesn't
	// start another press.
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	_pressed = true;
	_dragging = false;
	_press_x = ev->x;
	_drag_kind = NewTab;
	_drag_tab = Tab { ev->x, ev->x, 0, nullptr };
	/* near an edge of a tab: that edge moves; inside it: a click */
	double const grab = std::max (4.0, 6.0 * UIConfiguration::instance ().get_ui_scale ());
	// With a grab of 6 and a tab from 100 to 200, 96 takes the left edge, 203 the right one, and
	// 150 is a click. Where two tabs touch, the left one is found first, so its right edge moves.
	for (Tab const& t : compute_tabs ()) {
		if (ev->x < t.from - grab || ev->x >= t.to + grab) {
			continue;
		}
		_drag_tab = t;
		if (fabs (ev->x - t.from) <= grab) {
			_drag_kind = FromEdge;
		} else if (fabs (ev->x - t.to) <= grab) {
			_drag_kind = ToEdge;
		} else {
			/* inside a tab: a click that switches its group at once */
			_drag_kind = NoDrag;
			// Cleared so that the release doesn't switch the group a second time.
			_pressed = false;
			t.group->set_active (!t.group->is_active (), this);
			set_dirty ();
		}
		break;
	}
	return true;
}

bool
MixerGroupTabs::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_pressed || _drag_kind == NoDrag) {
		return false;
	}
	// Less than 3 pixels still counts as a click; once a drag has begun, small moves count too.
	if (!_dragging && fabs (ev->x - _press_x) < 3) {
		return true;
	}
	_dragging = true;
	double const x = std::max (0.0, ev->x);
	switch (_drag_kind) {
	case NewTab:
		_drag_tab.from = std::min (_press_x, x);
		_drag_tab.to = std::max (_press_x, x);
		break;
	case FromEdge:
		// An edge stops at the opposite one. A tab shrunk to no width covers no strip, so
		// finish_drag then empties its group.
		_drag_tab.from = std::min (x, _drag_tab.to);
		break;
	case ToEdge:
		_drag_tab.to = std::max (x, _drag_tab.from);
		break;
	case NoDrag:
		break;
	}
	set_dirty ();
	return true;
}

bool
MixerGroupTabs::on_button_release_event (GdkEventButton* ev)
{
	if (ev->button != 1 || !_pressed) {
		return false;
	}
	_pressed = false;
	if (_dragging) {
		finish_drag ();
	} else if (_drag_tab.group) {
		/* a click on a tab's edge switches its group */
		_drag_tab.group->set_active (!_drag_tab.group->is_active (), this);
	}
	_dragging = false;
	_drag_kind = NoDrag;
	set_dirty ();
	return true;
}

std::vector<std::shared_ptr<Route>>
MixerGroupTabs::routes_for_span (double from, double to) const
{
	std::vector<std::shared_ptr<Route>> routes;
	double x = 0;
	for (MixerStrip* ms : _mixer.shown_strips ()) {
		std::shared_ptr<Route> r = ms->route ();
		if (!r || (r->presentation_info ().flags () & 0xA060) || r->praxel_bus_number () != 0) {
			continue;
		}
		double const w = ms->get_allocation ().get_width () > 1 ? ms->get_allocation ().get_width () : ms->get_width ();
		double const covered = std::min (to, x + w) - std::max (from, x);
		// Exactly half is not enough: with strips 100 wide, a span from 40 to 160 takes the first
		// two (60 each), while 60 to 150 takes neither (40 and 50).
		if (covered > w / 2) {
			routes.push_back (r);
		}
		x += w;
	}
	return routes;
}

void
MixerGroupTabs::finish_drag ()
{
	Session* s = _mixer.session ();
	if (!s) {
		return;
	}
	std::vector<std::shared_ptr<Route>> const routes = routes_for_span (_drag_tab.from, _drag_tab.to);
	if (_drag_kind == NewTab) {
		if (routes.empty ()) {
			return;
		}
		/* a new group of the strips the drag covered, named in the dialog */
		RouteGroup* ng = new RouteGroup (*s, "");
		RouteGroupDialog d (ng, true);
		if (d.run () == Gtk::RESPONSE_OK && d.name_check ()) {
			s->add_route_group (ng);
			for (std::shared_ptr<Route> const& r : routes) {
				ng->add (r);
			}
		} else {
			delete ng;
		}
		return;
	}
	/* a tab's new extent: its group holds exactly the strips it covers */
	RouteGroup* g = _drag_tab.group;
	if (!g) {
		return;
	}
	/* a copy: removing changes the group's own list */
	RouteList const members = *g->route_list ();
	for (std::shared_ptr<Route> const& r : members) {
		if (std::find (routes.begin (), routes.end (), r) == routes.end ()) {
			g->remove (r);
		}
	}
	for (std::shared_ptr<Route> const& r : routes) {
		if (r->route_group () != g) {
			g->add (r);
		}
	}
}
