/* RouteUI: the show-sends button of a bus with its sends menu, and the RTA
 * button. Which bus has its sends displayed is class-wide: every view hears
 * of a change and lights or darkens its own show-sends button. */

#include "strips/route/route_ui.h"

#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/velmor_button.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "config/gui_shell.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "editing/editor/public_editor.h"
#include "export/rta_manager.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

// Stores the bus before the signal goes out, so a listener that asks already finds the new one. A
// null route means that no bus has its sends displayed, and the buttons go dark.
void
RouteUI::set_showing_sends_to (std::shared_ptr<Route> r)
{
	_showing_sends_to = r;
	BusSendDisplayChanged (r);
}

void
RouteUI::bus_send_display_changed (std::shared_ptr<Route> send_to)
{
	if (!show_sends_button) {
		return;
	}
	// The test on _route matters when the display is switched off: a null send_to would otherwise
	// equal the null route of an empty view and light its button.
	if (_route && send_to == _route) {
		show_sends_button->set_active (true);
		// The old timer is dropped first, so a repeated signal for the same bus does not leave two
		// of them blinking the button.
		send_blink_connection.disconnect ();
		send_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &RouteUI::send_blink));
	} else {
		show_sends_button->set_active (false);
		send_blink_connection.disconnect ();
	}
}

void
RouteUI::send_blink (bool onoff)
{
	if (!show_sends_button) {
		return;
	}
	show_sends_button->set_active_state (onoff ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

bool
RouteUI::show_sends_press (GdkEventButton* ev)
{
	// GDK sends these events in addition to the plain press of each click. Swallowing them keeps a
	// double click from toggling the display a further time.
	if (ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) {
		return true;
	}
	if (!_route || is_track () || !show_sends_button) {
		return false;
	}
	// Returned unhandled, so that a middle click with the primary modifier can be taken up
	// elsewhere.
	if (Keyboard::is_button2_event (ev) && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		return false;
	}
	if (Keyboard::is_context_menu_event (ev)) {
		// The menu is built at the first request and kept, so whether the bus is a foldback bus is
		// asked only that once.
		if (!sends_menu) {
			build_sends_menu ();
		}
		sends_menu->popup (ev->button, ev->time);
		return true;
	}
	if (ev->button != 1) {
		return true;
	}
	/* the strips that send to the bus show their sends, and the mixer shows
	 * only those strips (or all of them again) */
	if (_showing_sends_to.lock () == _route) {
		// Clicking the bus already on display ends it; clicking another bus moves the display
		// there directly, because the stored bus is simply replaced. The mixer may not exist yet,
		// hence the test on its instance.
		set_showing_sends_to (std::shared_ptr<Route> ());
		if (Mixer_UI* m = Mixer_UI::instance ()) {
			m->show_spill (std::shared_ptr<Stripable> ());
		}
	} else {
		set_showing_sends_to (_route);
		if (Mixer_UI* m = Mixer_UI::instance ()) {
			m->show_spill (_route);
		}
	}
	return true;
}

bool
RouteUI::show_sends_release (GdkEventButton*)
{
	// The press has done the work; the release is only swallowed.
	return true;
}

void
RouteUI::build_sends_menu ()
{
	sends_menu = new Gtk::Menu;
	sends_menu->set_name ("VelmorContextMenu");

	bool const foldback = is_foldbackbus ();
	// One row per menu entry: a null text stands for a separator, and not_on_foldback marks
	// entries left out for a foldback bus. Such a bus keeps two of the eight assign entries, those
	// for selected tracks only, and the three gain entries.
	struct Row {
		char const* text;
		std::function<void ()> act;
		bool not_on_foldback;
	} const rows[] = {
		{ _("Assign all tracks (prefader)"), [this] { create_sends (PreFader, false); }, true },
		{ _("Assign all tracks and busses (prefader)"), [this] { create_sends (PreFader, true); }, true },
		{ _("Assign all tracks (postfader)"), [this] { create_sends (PostFader, false); }, true },
		{ _("Assign all tracks and busses (postfader)"), [this] { create_sends (PostFader, true); }, true },
		{ _("Assign selected tracks (prefader)"), [this] { create_selected_sends (PreFader, false); }, false },
		{ _("Assign selected tracks and busses (prefader)"), [this] { create_selected_sends (PreFader, true); }, true },
		{ _("Assign selected tracks (postfader)"), [this] { create_selected_sends (PostFader, false); }, false },
		{ _("Assign selected tracks and busses (postfader)"), [this] { create_selected_sends (PostFader, true); }, true },
		{ 0, std::function<void ()> (), false },
		{ _("Copy track/bus gains to sends"), [this] { set_sends_gain_from_track (); }, false },
		{ _("Set sends gain to -inf"), [this] { set_sends_gain_to_zero (); }, false },
		{ _("Set sends gain to 0dB"), [this] { set_sends_gain_to_unity (); }, false },
	};
	for (auto const& r : rows) {
		if (!r.text) {
			sends_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
			continue;
		}
		if (foldback && r.not_on_foldback) {
			continue;
		}
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (r.text));
		// The signal stores its own copy of the action, so the table may vanish when this method
		// returns.
		i->signal_activate ().connect (r.act);
		sends_menu->append (*i);
	}
	sends_menu->show_all ();
}

void
RouteUI::create_sends (Placement p, bool include_buses)
{
	if (_session && _route) {
		_session->globally_add_internal_sends (_route, p, include_buses);
	}
}

// Unlike create_sends, which leaves the choice of routes to the session, this gathers them from
// the command selection and passes the list on.
void
RouteUI::create_selected_sends (Placement p, bool include_buses)
{
	if (!_session || !_route) {
		return;
	}
	std::shared_ptr<RouteList> rl (new RouteList);
	for (auto const& s : command_selection ()) {
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		// The cast is null for a selected strip that is not a route. The bus itself is skipped
		// too, as it would otherwise send to itself.
		if (!r || r == _route) {
			continue;
		}
		if (include_buses || std::dynamic_pointer_cast<AudioTrack> (r)) {
			rl->push_back (r);
		}
	}
	_session->add_internal_sends (_route, p, rl);
}

void
RouteUI::set_sends_gain_from_track ()
{
	if (_session && _route) {
		_session->globally_set_send_gains_from_track (_route);
	}
}

// A gain factor of zero is what the menu calls -inf, the logarithm of zero having no finite value.
void
RouteUI::set_sends_gain_to_zero ()
{
	if (_session && _route) {
		_session->globally_set_send_gains_to_zero (_route);
	}
}

// Unity is a factor of 1, the 0dB of the menu entry.
void
RouteUI::set_sends_gain_to_unity ()
{
	if (_session && _route) {
		_session->globally_set_send_gains_to_unity (_route);
	}
}

bool
RouteUI::rta_press (GdkEventButton*)
{
	// Nothing happens on the press; attaching and the window toggle wait for rta_release.
	return false;
}

bool
RouteUI::rta_release (GdkEventButton* ev)
{
	if (!_route) {
		return false;
	}
	switch (ev->button) {
	case 1:
		// The left button attaches the route to the analyser or removes it. The button's light is
		// not set here: handle_gui_changes sets it from the manager's state on an "rta" notice.
		if (RTAManager::instance ()->attached (_route)) {
			RTAManager::instance ()->remove (_route);
		} else {
			RTAManager::instance ()->attach (_route);
			// The hook can be empty, and calling an empty function object would throw; the route
			// stays attached either way.
			if (GUIShell::show_realtime_analyzer) {
				GUIShell::show_realtime_analyzer ();
			}
		}
		return true;
	case 3:
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Window", "toggle-rtawindow", false)) {
			// The cast gives a null pointer if the action is not a toggle action, so the state is
			// flipped only where there is one.
			Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a);
			if (t) {
				t->set_active (!t->get_active ());
			}
		}
		return true;
	default:
		return false;
	}
}

void
RouteUI::handle_gui_changes (std::string const& what)
{
	if (what == "rta" && rta_button && _route) {
		rta_button->set_active_state (RTAManager::instance ()->attached (_route) ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
	}
}
