#include "pages/recorder_group_tabs.h"

#include <cmath>

#include <pangomm/layout.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "config/gui_loop.h"
#include "config/ui_config.h"
#include "pages/recorder_ui.h"
#include "pages/track_record_axis.h"

using namespace VELMOR;

RecorderGroupTabs::RecorderGroupTabs (RecorderUI* page)
	: _page (page)
{
	add_events (Gdk::BUTTON_PRESS_MASK);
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
	for (Tab const& t : compute_tabs ()) {
		draw_tab (cr, t);
	}
}

void
RecorderGroupTabs::draw_tab (Cairo::RefPtr<Cairo::Context> const& cr, Tab const& t)
{
	const double W = get_width ();
	const double r = W;
	const uint32_t fill = t.group && t.group->is_active () ? t.rgba : UIConfiguration::instance ().color ("inactive group tab");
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
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	/* the tabs run down the strip: only y counts */
	for (Tab const& t : compute_tabs ()) {
		if (ev->y >= t.start && ev->y < t.end && t.group) {
			t.group->set_active (!t.group->is_active (), this);
			set_dirty ();
			return true;
		}
	}
	return false;
}
