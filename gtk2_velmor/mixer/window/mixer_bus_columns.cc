/*
 * Shows and hides the mixer's columns for the surround master, the monitor section and the
 * foldback bus. The strips, boxes and flags all live in the mixer; the code here changes them as
 * routes come and go. A new route arrives through set_special_route or add_foldback, and its
 * departure through a deletion signal or the route's own. The user's choice sits in toggle actions
 * found by name, and since setting such an action can run its handler again, several methods
 * depend on the order of their steps.
 */
#include "mixer/window/mixer_bus_columns.h"

#include <gtkmm/menuitem.h>
#include <gtkmm/toggleaction.h>

#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/window/surround_strip.h"
#include "strips/buses/foldback_strip.h"
#include "strips/buses/monitor_section.h"

using namespace VELMOR;
using ZELT::invalidator;

// Both deletion signals are shared by all strips of their type, so each handler compares the strip
// with the mixer's own before acting. They run in the emitting thread, at once, so the mixer's
// pointer is cleared while the strip is still going.
MixerBusColumns::MixerBusColumns (Mixer_UI& m)
	: _mixer (m)
{
	/* the surround master's strip goes by itself when its route goes */
	SurroundStrip::CatchDeletion.connect_same_thread (_surround_strip_gone, [this] (SurroundStrip* ss) {
		if (ss != _mixer._surround_strip) {
			return;
		}
		_mixer._surround_strip = nullptr;
		_mixer._surround_column.hide ();
		// While the session is being deleted the actions are left alone, since switching the
		// toggle off would run its handler against a session that is half gone.
		if (_mixer._session && _mixer._session->deletion_in_progress ()) {
			return;
		}
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false)) {
			// With the master already gone, toggle_surround_master finds the toggle and the
			// session both at off and returns without asking the user.
			t->set_active (false);
		}
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "SurroundExport", false)) {
			a->set_sensitive (false);
		}
	});
	/* a foldback strip goes by itself when its bus goes */
	FoldbackStrip::CatchDeletion.connect_same_thread (_foldback_gone, [this] (FoldbackStrip* f) {
		if (f == _mixer._foldback_strip) {
			// The toggle only turns insensitive; its state and the remembered choice stay, and
			// add_foldback applies that choice to the next foldback bus.
			_mixer._foldback_strip = 0;
			if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", "ToggleFoldbackStrip", false)) {
				a->set_sensitive (false);
			}
		}
	});
}

void
MixerBusColumns::add_foldback (std::shared_ptr<Route> r)
{
	/* one foldback strip shows one foldback bus at a time */
	if (_mixer._foldback_strip) {
		_mixer._foldback_strip->set_route (r);
	} else {
		_mixer._foldback_strip = new FoldbackStrip (_mixer, _mixer._session, r);
		_mixer._foldback_box.pack_start (*_mixer._foldback_strip, false, false);
		_mixer._foldback_strip->show ();
	}
	_mixer._foldback_box.show ();
	/* the remembered choice, applied through the toggle's handler */
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", false)) {
		// Read into a local first, because the handler run by the next lines overwrites
		// _show_foldback_strip.
		bool const shown = _mixer._show_foldback_strip;
		t->set_sensitive (true);
		// An action runs its handler only when its state changes, so it is moved to the opposite
		// first. With the choice and the toggle both on, it goes off and on again and the box ends
		// up visible; with the toggle off, the first call does nothing and the second shows the
		// box.
		t->set_active (!shown);
		t->set_active (shown);
	}
}

// The handlers are delivered through the GUI loop and live as long as the caller's connection list
// holds them.
void
MixerBusColumns::connect_session (Session& s, ZELT::ScopedConnectionList& connections)
{
	s.SurroundMasterAddedOrRemoved.connect (connections, invalidator (_mixer), [this] () {
		// Taken from the mixer when the handler runs, not captured from `s`, as the mixer's
		// session may have changed since the signal was sent.
		Session* session = _mixer._session;
		if (!session || !session->surround_master ()) {
			_mixer.switch_strip_elem (Mixer_UI::ElemSrnd, false, true);
		} else {
			set_special_route (session->surround_master ());
		}
		for (MixerStrip* ms : _mixer._strips) {
			ms->surround_changed ();
		}
		sync_surround_action ();
	}, gui_loop ());
	s.MonitorBusAddedOrRemoved.connect (connections, invalidator (_mixer), [this] () {
		Session* session = _mixer._session;
		if (session && session->monitor_out ()) {
			set_special_route (session->monitor_out ());
		} else if (_mixer._monitor_section_box.get_child ()) {
			monitor_section_going_away ();
		}
	}, gui_loop ());
}

void
MixerBusColumns::clear ()
{
	if (SurroundStrip* ss = _mixer._surround_strip) {
		// Cleared before the delete, so the CatchDeletion handler no longer recognises the strip
		// and leaves the actions as they are.
		_mixer._surround_strip = nullptr;
		_mixer._surround_column.remove (*ss);
		delete ss;
	}
	_mixer._surround_column.hide ();
	if (_mixer._monitor_section_box.get_child ()) {
		// The panel is only taken out of the box, not deleted; set_special_route puts the same
		// panel back for the next session.
		_mixer._monitor_section_box.remove ();
	}
	_mixer._monitor_column.hide ();
	if (_mixer._foldback_strip) {
		_mixer._foldback_box.remove (*_mixer._foldback_strip);
		delete _mixer._foldback_strip;
		_mixer._foldback_strip = 0;
	}
	_mixer._foldback_box.hide ();
}

// `r` must not be null. A route that is not the monitor is taken to be the surround master, so the
// caller must pass no other kind. Repeated calls rebind what is already there.
void
MixerBusColumns::set_special_route (std::shared_ptr<Route> r)
{
	if (r->is_monitor ()) {
		/* the monitor section panel, bound to the monitor route */
		Gtk::Widget& panel = _mixer._monitor_section->main_box ();
		// A GTK widget has one parent at a time, so the panel must leave a foreign container
		// before it can be added here. If it is already in this box, neither step runs.
		if (panel.get_parent () && panel.get_parent () != &_mixer._monitor_section_box) {
			panel.get_parent ()->remove (panel);
		}
		if (!panel.get_parent ()) {
			_mixer._monitor_section_box.add (panel);
		}
		// Has to come before toggle_monitor_section, which shows the column only if the section
		// has a route.
		_mixer._monitor_section->set_session (_mixer._session);
		_mixer._monitor_section_box.show_all ();
		toggle_monitor_section ();
		// This code runs again for each monitor route. Clearing the list alone would not
		// disconnect a sigc connection, and the handlers would pile up.
		for (sigc::connection& c : _mixer._tearoff_connections) {
			c.disconnect ();
		}
		_mixer._tearoff_connections.clear ();
		_mixer._tearoff_connections.push_back (_mixer._monitor_section->tearoff ().Detach.connect (sigc::mem_fun (*this, &MixerBusColumns::monitor_section_detached)));
		_mixer._tearoff_connections.push_back (_mixer._monitor_section->tearoff ().Attach.connect (sigc::mem_fun (*this, &MixerBusColumns::monitor_section_attached)));
		// Detach and Attach report changes only, so the present state is applied once by hand.
		if (_mixer._monitor_section->tearoff ().torn_off ()) {
			monitor_section_detached ();
		} else {
			monitor_section_attached ();
		}
		r->DropReferences.connect (_mixer._monitor_gone, invalidator (_mixer), [this] () { monitor_section_going_away (); }, gui_loop ());
		return;
	}
	/* the surround master has a strip of its own, which goes with its route */
	if (!_mixer._surround_strip) {
		_mixer._surround_strip = new SurroundStrip (_mixer, _mixer._session, r);
		_mixer._surround_column.pack_end (*_mixer._surround_strip, false, false);
	} else {
		_mixer._surround_strip->set_route (r);
	}
	_mixer._surround_strip->show ();
	_mixer._surround_column.show ();
}

void
MixerBusColumns::toggle_monitor_section ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false);
	showhide_monitor_section (t && t->get_active ());
}

// The column shows only if it is wanted, the configuration uses a monitor bus and the section has
// a route. With the toggle on but no monitor bus in use it stays hidden.
void
MixerBusColumns::showhide_monitor_section (bool yn)
{
	_mixer._monitor_column.set_visible (yn && Config && Config->get_use_monitor_bus () && _mixer._monitor_section->route ());
}

void
MixerBusColumns::monitor_section_attached ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false);
	if (t) {
		t->set_sensitive (true);
	}
	// The toggle's present state decides whether the column shows again after the panel has
	// returned.
	toggle_monitor_section ();
}

// The toggle governs the column inside the mixer, which a torn-off panel has left, so it is made
// insensitive. The column itself is not touched here.
void
MixerBusColumns::monitor_section_detached ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false)) {
		t->set_sensitive (false);
	}
}

void
MixerBusColumns::monitor_section_going_away ()
{
	/* where the floating window was, for the next monitor section */
	if (XMLNode* ui = Config ? Config->extra_xml (X_("UI")) : nullptr) {
		if (XMLNode* tearoffs = ui->child (X_("Tearoffs"))) {
			// The old node goes first, so there is one "monitor-section" entry however often this
			// runs. Nothing is saved when there is no "Tearoffs" node.
			tearoffs->remove_nodes_and_delete (X_("monitor-section"));
			XMLNode* ms = new XMLNode (X_("monitor-section"));
			_mixer._monitor_section->tearoff ().add_state (*ms);
			// The node is handed over without a copy and therefore not freed here.
			tearoffs->add_child_nocopy (*ms);
		}
	}
	// Called just to make the toggle insensitive, whether or not the panel was torn off; hiding
	// the column is done separately below.
	monitor_section_detached ();
	if (_mixer._monitor_section_box.get_child ()) {
		_mixer._monitor_section_box.remove ();
	}
	_mixer._monitor_column.hide ();
}

// Returns false on every path, so the button still handles the press itself. A right press opens a
// menu to add or remove the monitor section; any other press matters only while no monitor bus is
// in use.
bool
MixerBusColumns::mon_button_press (GdkEventButton* ev)
{
	bool const on = Config && Config->get_use_monitor_bus ();
	if (ev->button == 3) {
		Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (on ? _("Remove Monitor Section") : _("Add Monitor Section?")));
		// `on` is captured by value, so the item does what its label said when the menu was
		// opened.
		item->signal_activate ().connect ([on] () {
			if (Config) {
				Config->set_use_monitor_bus (!on);
			}
			if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Monitor", "UseMonitorSection", false)) {
				t->set_active (!on);
			}
		});
		m->append (*item);
		m->show_all ();
		_mixer._mon_menu = m;
		m->popup (ev->button, ev->time);
		return false;
	}
	if (on || !Config) {
		return false;
	}
	/* The button's own click toggles "ToggleMonitorSection" after this
	 * handler; asking now would let that click hide the section the user
	 * just added. The question comes once the click is over, and the
	 * answer sets the action's final state. */
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false);
	// Must be read now, as the click that follows changes it.
	bool const was_shown = t && t->get_active ();
	Glib::signal_idle ().connect (sigc::bind (sigc::mem_fun (*this, &MixerBusColumns::ask_for_monitor_section), was_shown));
	return false;
}

bool
MixerBusColumns::ask_for_monitor_section (bool was_shown)
{
	// The bus may have been switched on between the press and this idle call; then there is
	// nothing to ask.
	if (!Config || Config->get_use_monitor_bus ()) {
		return false;
	}
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false);
	VelmorMessageDialog d (_("Add monitoring section?"), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
	d.set_default_response (Gtk::RESPONSE_YES);
	if (d.run () == Gtk::RESPONSE_YES) {
		Config->set_use_monitor_bus (true);
		if (Glib::RefPtr<Gtk::ToggleAction> u = ActionManager::get_toggle_action ("Monitor", "UseMonitorSection", false)) {
			u->set_active (true);
		}
		// Comes after the configuration is switched on, since showhide_monitor_section checks that
		// before it shows the column.
		if (t) {
			t->set_active (true);
		}
	} else if (t) {
		/* nothing changes: the click's toggle is undone */
		t->set_active (was_shown);
	}
	// False removes the idle handler, so one press asks once.
	return false;
}

void
MixerBusColumns::toggle_foldback_strip ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", false);
	showhide_foldback_strip (t && t->get_active ());
}

void
MixerBusColumns::showhide_foldback_strip (bool yn)
{
	// Stored even when there is no foldback strip, so that add_foldback can apply the choice
	// later.
	_mixer._show_foldback_strip = yn;
	if (_mixer._foldback_strip) {
		_mixer._foldback_box.set_visible (yn);
	}
}

void
MixerBusColumns::toggle_surround_master ()
{
	if (!_mixer._session || !_mixer._session->zephal_barrier ()) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false);
	if (!t) {
		return;
	}
	bool const want = t->get_active ();
	// This also ends the recursion: set_active further down can run this handler again, and by
	// then the toggle agrees with the session.
	if (want == (bool) _mixer._session->surround_master ()) {
		return;
	}
	if (want) {
		_mixer._session->config.set_use_surround_master (true);
	} else {
		// Only switching off asks, because only that loses panner state.
		VelmorMessageDialog d (_("Disabling surround master will delete all existing surround panner state.\nThis cannot be undone. Proceed anyway?"),
		                       false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
		if (d.run () == Gtk::RESPONSE_YES) {
			_mixer._session->config.set_use_surround_master (false);
		}
	}
	// The outcome is read back from the session, not assumed. If the user answers No, have is
	// still true and the toggle, which the click had turned off, goes back on.
	bool const have = (bool) _mixer._session->surround_master ();
	t->set_active (have);
	_mixer.switch_strip_elem (Mixer_UI::ElemSrnd, have, false);
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "SurroundExport", false)) {
		a->set_sensitive (have && _mixer._session->zephal_export_barrier ());
	}
}

// Brings the toggle in line after the surround master changed by some other route, without asking
// anything. If the master was added elsewhere, the setting is on and the toggle off; it is then
// set on, and its handler returns early because the master already exists.
void
MixerBusColumns::sync_surround_action ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false);
	if (!_mixer._session || !t || _mixer._session->config.get_use_surround_master () == t->get_active ()) {
		return;
	}
	bool const have = (bool) _mixer._session->surround_master ();
	t->set_active (have);
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "SurroundExport", false)) {
		a->set_sensitive (have && _mixer._session->zephal_export_barrier ());
	}
}
