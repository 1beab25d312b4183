#include "mixer/mixer_properties_pane.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/scrollbar.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/viewport.h>

#include "widgets/tabbable.h"
#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/properties/selection_properties_box.h"
#include "mixer/mixer_ui.h"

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
		Mixer_UI& m = _mixer;
		int const most = std::max (100, (int) rint (100 * UIConfiguration::instance ().get_ui_scale ()));
		Gtk::HScrollbar* bar = m._properties_scroller.get_hscrollbar ();
		int const bar_h = bar && bar->get_visible () ? bar->size_request ().height : 0;
		int const h = std::min (most, r->height + bar_h);
		int now_w = 0, now_h = 0;
		m._properties_scroller.get_size_request (now_w, now_h);
		if (now_h != h) {
			m._properties_scroller.set_size_request (-1, h);
		}
	}, true);
	m._properties_scroller.show_all ();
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
	/* on the mixer's page the pane is the page's bottom side */
	if (VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("mixer") : nullptr) {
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
