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
#include "strips/route_group_dialog.h"

using namespace VELMOR;

MixerGroupTabs::MixerGroupTabs (Mixer_UI& m)
	: _mixer (m)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

void
MixerGroupTabs::on_size_request (Gtk::Requisition* r)
{
	r->width = 1;
	r->height = std::max (12, (int) rint (16 * UIConfiguration::instance ().get_ui_scale ()));
}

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
		x += ms->get_allocation ().get_width () > 1 ? ms->get_allocation ().get_width () : ms->get_width ();
	}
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
	for (Tab const& t : compute_tabs ()) {
		uint32_t c = t.group && t.group->is_active () ? t.color : UIConfiguration::instance ().color ("inactive group tab");
		double red, green, blue, a;
		Zedor2ezu::color_to_rgba (c, red, green, blue, a);
		cr->set_source_rgba (red, green, blue, 1.0);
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
	if (ev->button == 1 && g) {
		g->set_active (!g->is_active (), this);
		set_dirty ();
		return true;
	}
	return false;
}
