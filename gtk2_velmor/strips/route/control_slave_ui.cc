/*
 * Shows which VCAs control a strip's gain, one numbered button for each, or a single "-VCAs-"
 * button when there are none, and offers a menu to change that. set_stripable () picks the strip
 * and subscribes to its changes; each later change rebuilds the whole row in update_vca_display
 * (). The menu handlers change the assignment in the engine and leave the buttons to that signal.
 * Two connection lists keep the strip's subscriptions apart from those of the VCAs shown.
 */
#include <gtkmm/menuitem.h>

#include "zelt/event_loop.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/utils.h"

#include "velmor/control/controls.h"
#include "velmor/control/slavable.h"
#include "velmor/mixer/stripable.h"
#include "velmor/session/session.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/route/control_slave_ui.h"

using namespace VelmorWidgets;

ControlSlaveUI::ControlSlaveUI (VELMOR::Session* s)
	: Gtk::HBox (false, 0)
	, VELMOR::SessionHandlePtr (s)
	, _vca_button (VelmorButton::default_elements)
	, _assign_menu (0)
{
	// Keeps a parent's show_all () from showing the row; update_vca_display () shows it.
	set_no_show_all (true);
	Zedor2ezu::UI::set_tip (*this, _("VCA Assign"));

	_vca_button.set_no_show_all (true);
	_vca_button.set_name ("vca assign button");
	_vca_button.set_text (_("-VCAs-"));
	_vca_button.show ();
	_vca_button.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_vca_button.signal_button_release_event ().connect (sigc::bind (sigc::mem_fun (*this, &ControlSlaveUI::vca_button_release), 0), false);
	_vca_button.set_layout_font (UIConfiguration::instance ().get_smaller_font ());
	pack_start (_vca_button, true, true, 0);
}

ControlSlaveUI::~ControlSlaveUI ()
{
	// The menu outlives each popup and belongs to this object; the next click replaces it.
	delete _assign_menu;
}

void
ControlSlaveUI::set_stripable (std::shared_ptr<VELMOR::Stripable> s)
{
	// Dropped before the new strip is taken, so signals of the former one no longer reach this
	// widget.
	_stripable_connections.drop_connections ();
	_stripable = s;
	if (_stripable) {
		// A strip may have no gain control; it then shows no masters.
		if (std::shared_ptr<VELMOR::GainControl> gc = _stripable->gain_control ()) {
			gc->MasterStatusChange.connect (_stripable_connections, ZELT::invalidator (*this), [this] () { update_vca_display (); },
			                                ZELT::EventLoop::get_event_loop_for_thread ());
		}
		// Lets go of the strip when it is being removed, so the shared pointer held here does not
		// keep it alive.
		_stripable->DropReferences.connect (_stripable_connections, ZELT::invalidator (*this),
		                                    [this] () { set_stripable (std::shared_ptr<VELMOR::Stripable> ()); },
		                                    ZELT::EventLoop::get_event_loop_for_thread ());
	}
	update_vca_display ();
}

bool
ControlSlaveUI::slaved_to (std::shared_ptr<VELMOR::VCA> const& vca) const
{
	if (!_stripable || !vca) {
		return false;
	}
	std::shared_ptr<VELMOR::GainControl> gc = _stripable->gain_control ();
	return gc && vca->gain_control () && gc->slaved_to (vca->gain_control ());
}

void
ControlSlaveUI::update_vca_display ()
{
	// The row is left as it stands while the session is going away.
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	const VELMOR::VCAList vcas (_session->vca_manager ().vcas ());
	/* the numbered buttons go with their removal; the "-VCAs-" button stays */
	for (Gtk::Widget* w : get_children ()) {
		// Taken out of the box before any delete. The "-VCAs-" button is a member and must not be
		// deleted; it is packed again below if no VCA applies.
		remove (*w);
		if (w != &_vca_button) {
			delete w;
		}
	}
	// add_vca_button () subscribes anew for each button, so without this each rebuild would add
	// another set of callbacks.
	_master_connections.drop_connections ();

	int n = 0;
	if (_stripable) {
		for (std::shared_ptr<VELMOR::VCA> const& v : vcas) {
			if (slaved_to (v)) {
				add_vca_button (v);
				++n;
			}
		}
	}
	if (n == 0) {
		pack_start (_vca_button, true, true, 0);
		_vca_button.show ();
	}
	show ();
}

void
ControlSlaveUI::add_vca_button (std::shared_ptr<VELMOR::VCA> vca)
{
	VelmorButton* b = new VelmorButton (VelmorButton::default_elements);
	b->set_no_show_all (true);
	b->set_name ("vca assign button");
	b->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	b->signal_button_release_event ().connect (sigc::bind (sigc::mem_fun (*this, &ControlSlaveUI::specific_vca_button_release), (uint32_t) vca->number ()), false);
	b->set_text (ZELT::to_string (vca->number ()));
	const Zedor2ezu::Color c = vca->presentation_info ().color ();
	// The button carries the VCA's own colour, which is why a property change of the VCA has to
	// rebuild the row.
	b->set_fixed_colors (c, c);
	b->set_layout_font (UIConfiguration::instance ().get_smaller_font ());
	vca->PropertyChanged.connect (_master_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { master_property_changed (); },
	                              ZELT::EventLoop::get_event_loop_for_thread ());
	pack_start (*b, Gtk::PACK_EXPAND_WIDGET, 0);
	b->show ();
}

void
ControlSlaveUI::master_property_changed ()
{
	update_vca_display ();
}

bool
ControlSlaveUI::specific_vca_button_release (GdkEventButton* ev, uint32_t n)
{
	vca_button_release (ev, n);
	return false;
}

bool
ControlSlaveUI::vca_button_release (GdkEventButton* ev, uint32_t)
{
	// Acts on the primary button alone, and on a strip being set.
	if (!_session || ev->button != 1 || !_stripable) {
		return false;
	}
	const VELMOR::VCAList vcas (_session->vca_manager ().vcas ());
	if (vcas.empty ()) {
		return false;
	}
	// Built afresh at each click, so names, ticks and the list of VCAs are current.
	delete _assign_menu;
	_assign_menu = new Gtk::Menu;
	Gtk::Menu_Helpers::MenuList& items = _assign_menu->items ();
	// Null unless the strip is itself a VCA, in which case the loop below leaves some entries out.
	std::shared_ptr<VELMOR::VCA> self = std::dynamic_pointer_cast<VELMOR::VCA> (_stripable);
	bool have_assignment = false;
	for (std::shared_ptr<VELMOR::VCA> const& v : vcas) {
		/* a VCA strip is not offered itself, nor the VCAs it masters (a loop) */
		if (self && (v == self || v->assigned_to (&_session->vca_manager (), self))) {
			continue;
		}
		items.push_back (Gtk::Menu_Helpers::CheckMenuElem (v->name ()));
		Gtk::CheckMenuItem* item = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		if (slaved_to (v)) {
			// Done before the handler is connected: set_active () emits activate, which would
			// otherwise run vca_menu_toggle () while the menu is being built.
			item->set_active (true);
			have_assignment = true;
		}
		item->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &ControlSlaveUI::vca_menu_toggle), item, (uint32_t) v->number ()), false);
	}
	if (have_assignment) {
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Unassign All"), sigc::mem_fun (*this, &ControlSlaveUI::unassign_all)));
	}
	// Can be empty although VCAs exist, for instance when the one VCA is the strip itself.
	if (!items.empty ()) {
		_assign_menu->popup (ev->button, ev->time);
	}
	return false;
}

void
ControlSlaveUI::vca_menu_toggle (Gtk::CheckMenuItem* item, uint32_t n)
{
	if (!_session || !_stripable) {
		return;
	}
	// Looked up by number at the time of the choice, as the VCA may have gone while the menu was
	// open.
	std::shared_ptr<VELMOR::VCA> vca = _session->vca_manager ().vca_by_number (n);
	std::shared_ptr<VELMOR::Slavable> sl = std::dynamic_pointer_cast<VELMOR::Slavable> (_stripable);
	if (!vca || !sl) {
		return;
	}
	// The item has already changed its state when the handler runs, so active means the user has
	// just ticked it.
	if (item->get_active ()) {
		sl->assign (vca);
	} else {
		sl->unassign (vca);
	}
}

void
ControlSlaveUI::unassign_all ()
{
	std::shared_ptr<VELMOR::Slavable> sl = std::dynamic_pointer_cast<VELMOR::Slavable> (_stripable);
	if (!sl || !_session) {
		return;
	}
	/* one VCA at a time: the engine's unassign takes a VCA */
	for (std::shared_ptr<VELMOR::VCA> const& v : sl->masters (&_session->vca_manager ())) {
		sl->unassign (v);
	}
}
