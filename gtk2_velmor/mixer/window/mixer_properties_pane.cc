#include "mixer/window/mixer_properties_pane.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <gtkmm/paned.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/viewport.h>

#include "widgets/tabbable.h"
#include "zedor2ezu/actions.h"

#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "editing/properties/route_properties_box.h"
#include "editing/properties/selection_properties_box.h"
#include "mixer/window/mixer_ui.h"

void
MixerPropertiesPane::build ()
{
	Mixer_UI& m = _mixer;
	m._properties_box = new SelectionPropertiesBox (SelectionPropertiesBox::ShowRoute);
	m._properties_row.pack_start (*m._properties_box, true, true, 0);
	{
		/* an unmapped box shows nothing and asks for no height; a pane of
		 * no height is never mapped again: a strut keeps the row a pixel high */
		Gtk::VBox* strut = Gtk::manage (new Gtk::VBox);
		strut->set_size_request (0, 1);
		m._properties_row.pack_start (*strut, false, false, 0);
		strut->show ();
	}
	m._properties_box->show ();
	m._properties_row.show ();
	/* the pane never pushes the window past the screen: what the route
	 * shows beyond a few rows (a plug-in's many controls) scrolls */
	m._properties_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	m._properties_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	m._properties_scroller.add (m._properties_row);
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (m._properties_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
	}
	m._properties_row.signal_size_request ().connect ([this] (Gtk::Requisition* r) {
		/* the pane asks for a few rows only, so that the window fits any
		 * screen; the divider above it then gives it the height of the
		 * route's strip where the strips leave that room (place_divider) */
		Mixer_UI& m = _mixer;
		int const most = std::max (100, (int) rint (100 * UIConfiguration::instance ().get_ui_scale ()));
		Gtk::HScrollbar* bar = m._properties_scroller.get_hscrollbar ();
		int const bar_h = bar && bar->get_visible () ? bar->size_request ().height : 0;
		int const h = std::min (most, r->height + bar_h);
		if (r->height + bar_h != _divider_wanted) {
			/* another route or strip: the divider is set for it anew */
			_divider_wanted = r->height + bar_h;
			_divider_total = -1;
		}
		int now_w = 0, now_h = 0;
		m._properties_scroller.get_size_request (now_w, now_h);
		if (now_h != h) {
			m._properties_scroller.set_size_request (-1, h);
		}
	}, true);
	m._properties_scroller.show_all ();
	m._properties_scroller.signal_size_allocate ().connect ([this] (Gtk::Allocation&) { place_divider (); });
}

void
MixerPropertiesPane::place_divider ()
{
	/* the page's divider between the strips and the pane: the pane gets
	 * the height of the route's strip (with its scroll bar), or what the
	 * strips, whole, leave of the page when that is less (the pane then
	 * scrolls); a divider the user dragged stays until the page's height
	 * or the route changes */
	Mixer_UI& m = _mixer;
	Gtk::Widget* side = m._properties_scroller.get_parent ();
	Gtk::Paned* divider = side ? dynamic_cast<Gtk::Paned*> (side->get_parent ()) : nullptr;
	if (!divider || !divider->get_child1 () || divider->get_child2 () != side) {
		return;
	}
	int const total = divider->get_allocation ().get_height ();
	if (total == _divider_total) {
		return;
	}
	_divider_total = total;
	Gtk::HScrollbar* bar = m._properties_scroller.get_hscrollbar ();
	int const bar_h = bar && bar->get_visible () ? bar->size_request ().height : 0;
	int handle = 0;
	divider->get_style_property ("handle-size", handle);
	/* what the strips need whole: the page's request with each strip
	 * pane at the height of its strips */
	int strips = std::max (divider->get_child1 ()->size_request ().height, divider->get_child1 ()->get_allocation ().get_height ());
	int more = INT_MIN;
	for (Gtk::ScrolledWindow* sw : { &m._strip_scroller, &m._praxel_scroller }) {
		Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (sw->get_child ());
		if (sw->get_mapped () && view && view->get_child () && view->get_allocation ().get_height () > 1) {
			more = std::max (more, view->get_child ()->size_request ().height - (int) sw->get_vadjustment ()->get_page_size ());
		}
	}
	if (more != INT_MIN) {
		strips = divider->get_child1 ()->get_allocation ().get_height () + more;
	}
	int const room = std::max (0, total - handle - strips);
	/* the route's console sections drawn to the height there is, so that
	 * they show whole (their "In" switches at their foot) rather than
	 * scroll; what is still taller (a plug-in's many controls) scrolls */
	if (RoutePropertiesBox* box = m._properties_box->route_box ()) {
		box->fit_to_height (room - bar_h);
	}
	int const wanted = m._properties_row.size_request ().height + bar_h;
	int const pane = std::max (std::min (wanted, room), m._properties_scroller.size_request ().height);
	Glib::signal_idle ().connect_once ([divider, total, handle, pane] () { divider->set_position (std::max (0, total - handle - pane)); });
}

void
MixerPropertiesPane::strips_changed_scrolling ()
{
	/* the divider kept where the strips' whole height pushed it */
	_divider_total = -1;
	place_divider ();
}

void
MixerPropertiesPane::toggle ()
{
	Mixer_UI& m = _mixer;
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false);
	if (!t) {
		return;
	}
	m._show_mixer_props = t->get_active ();
	_divider_total = -1;
	/* beside the bottom pane the columns run down to the page's foot */
	m.showhide_bottom_spacers (!m._show_mixer_props);
	/* on the mixer's page the pane is the page's bottom side */
	if (VelmorWidgets::Tabbable* page = GUIShell::page_tabbable ? GUIShell::page_tabbable ("mixer") : nullptr) {
		if (page->att_bottom_visible () != m._show_mixer_props) {
			page->showhide_att_bottom (m._show_mixer_props);
		}
	}
	/* the strips go compact beside the pane, and back */
	m.sync_rui_visibility ();
}

bool
MixerPropertiesPane::shown () const
{
	Mixer_UI const& m = _mixer;
	if (!m._show_mixer_props) {
		return false;
	}
	/* the pane counts where it is packed into a page side that shows */
	Gtk::Widget const* side = m._properties_scroller.get_parent ();
	return side && const_cast<Gtk::Widget*> (side)->get_visible ();
}
