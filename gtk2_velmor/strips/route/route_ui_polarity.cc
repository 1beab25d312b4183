/* RouteUI: the polarity (phase invert) buttons of the route's input
 * channels: one per channel up to _max_invert_buttons, else one button for
 * all of them with a menu of channels. */

#include "strips/route/route_ui.h"

#include "zelt/compose.h"

#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/send.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

namespace {

/* The polarity control of the delivery shown (a send's own invert switch);
 * none without a delivery. */
std::shared_ptr<AutomationControl>
send_polarity_control (std::shared_ptr<Delivery> d)
{
	return d ? d->polarity_control () : std::shared_ptr<AutomationControl> ();
}

} // namespace

// Works out how many channels need a button, reconnects to the control of a shown send, and
// rebuilds the buttons only when that number has changed.
void
RouteUI::setup_invert_buttons ()
{
	uint32_t N = _route ? _route->phase_control ()->size () : 0;

	// Connections to a previously shown send must go before new ones are made; otherwise its
	// control would still drive this display, and repeated calls would stack up handlers.
	polarity_connections.drop_connections ();

	if (std::dynamic_pointer_cast<Send> (_current_delivery)) {
		std::shared_ptr<AutomationControl> ac = send_polarity_control (_current_delivery);
		if (ac) {
			// A send has one invert switch for its channels together, so it gets one button
			// however many channels the route has.
			N = 1;
			ac->Changed.connect (polarity_connections, ZELT::invalidator (*this),
			                     [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_polarity_display (); }, gui_loop ());
			if (ac->alist ()) {
				ac->alist ()->automation_state_changed.connect (polarity_connections, ZELT::invalidator (*this),
				                                      [this] (AutoState) { update_phase_invert_sensitivty (); }, gui_loop ());
			}
			update_phase_invert_sensitivty ();
		} else {
			N = 0;
		}
	}

	// The same number means the buttons can stay, even if they now stand for something else: going
	// from a send to a one-channel route keeps the button. That is why the click handlers look at
	// _current_delivery at the time of the click.
	if (N == _n_polarity_invert) {
		update_polarity_display ();
		update_polarity_tooltips ();
		return;
	}

	_n_polarity_invert = N;
	for (VelmorButton* b : _invert_buttons) {
		_invert_buttons_box.remove (*b);
		delete b;
	}
	_invert_buttons.clear ();

	if (N == 0) {
		return;
	}

	// If the maximum were 2, two channels would give "Ø1" and "Ø2", while eight would give a
	// single button "Ø (8)" that opens the menu.
	uint32_t const n_buttons = N > _max_invert_buttons ? 1 : N;
	for (uint32_t i = 0; i < n_buttons; ++i) {
		VelmorButton* b = new VelmorButton (VelmorButton::default_elements);
		// The false argument places the handler ahead of the button's default one, so a press that
		// returns true stops there.
		b->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::invert_press), false);
		b->signal_button_release_event ().connect ([this, i] (GdkEventButton* ev) { return invert_release (ev, i); }, false);
		/* the "smaller" font: the labels must fit narrow strips */
		b->set_layout_font (UIConfiguration::instance ().get_smaller_font ());
		b->set_name (X_("invert button"));
		if (n_buttons == 1) {
			if (N > _max_invert_buttons) {
				b->set_text (ZELT::string_compose (X_("Ø (%1)"), N));
			} else {
				b->set_text (X_("Ø"));
			}
		} else {
			b->set_text (ZELT::string_compose (X_("Ø%1"), i + 1));
		}
		_invert_buttons.push_back (b);
		/* appended after the buttons before it: channel order, left to right */
		_invert_buttons_box.pack_start (*b, true, true, 0);
	}

	_invert_buttons_box.set_spacing (1);
	_invert_buttons_box.show_all ();

	update_polarity_display ();
	update_polarity_tooltips ();
}

void
RouteUI::update_polarity_display ()
{
	if (std::dynamic_pointer_cast<Send> (_current_delivery)) {
		std::shared_ptr<AutomationControl> ac = send_polarity_control (_current_delivery);
		// A send may have no polarity control, and the button may not have been built yet; nothing
		// is shown in either case.
		if (ac && !_invert_buttons.empty ()) {
			_invert_buttons[0]->set_active_state (ac->get_value () > 0 ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
		}
		return;
	}
	if (!_route) {
		return;
	}
	std::shared_ptr<PhaseControl> pc = _route->phase_control ();
	uint32_t const N = pc->size ();

	if (N > _max_invert_buttons) {
		if (_invert_buttons.empty ()) {
			return;
		}
		uint32_t inverted = 0;
		for (uint32_t i = 0; i < N; ++i) {
			if (pc->inverted (i)) {
				++inverted;
			}
		}
		// Of eight channels, none inverted shows Off, three show ImplicitActive and eight show
		// ExplicitActive.
		Zedor2ezu::ActiveState const s = inverted == N ? Zedor2ezu::ExplicitActive : (inverted ? Zedor2ezu::ImplicitActive : Zedor2ezu::Off);
		_invert_buttons[0]->set_active_state (s);
		return;
	}

	// Runs over the buttons, not the channels, so the index stays within the vector even if the
	// channel count has changed and setup_invert_buttons has not yet run.
	for (uint32_t i = 0; i < _invert_buttons.size (); ++i) {
		_invert_buttons[i]->set_active_state (pc->inverted (i) ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
	}
}

void
RouteUI::update_polarity_tooltips ()
{
	for (uint32_t i = 0; i < _invert_buttons.size (); ++i) {
		std::string tip;
		if (std::dynamic_pointer_cast<Send> (_current_delivery)) {
			tip = _("Click to invert polarity of all send channels");
		} else if (_n_polarity_invert > _max_invert_buttons) {
			tip = _("Click to show a menu of channels to invert polarity");
		} else {
			tip = ZELT::string_compose (_("Left-click to invert polarity of channel %1 of this track. Right-click to show menu."), i + 1);
		}
		VelmorWidgets::set_tooltip (*_invert_buttons[i], tip);
	}
}

// Without a send the buttons are usable whenever there is a route; with a send, a missing control
// makes them insensitive.
void
RouteUI::update_phase_invert_sensitivty ()
{
	bool s;
	if (std::dynamic_pointer_cast<Send> (_current_delivery)) {
		std::shared_ptr<AutomationControl> ac = send_polarity_control (_current_delivery);
		/* under automation playback the button cannot be used */
		s = ac && !(ac->automation_state () & Play);
	} else {
		s = (bool) _route;
	}
	for (VelmorButton* b : _invert_buttons) {
		b->set_sensitive (s);
	}
}

// Opens the channel menu: on the right button at any channel count, and on any button when the
// channels are too many for buttons of their own. It returns false when the press is not used,
// which leaves the click to invert_release.
bool
RouteUI::invert_press (GdkEventButton* ev)
{
	if (!_route) {
		return false;
	}
	uint32_t const N = _route->phase_control ()->size ();
	if (N <= _max_invert_buttons && ev->button != 3) {
		return false;
	}
	if (std::dynamic_pointer_cast<Send> (_current_delivery)) {
		return false;
	}

	// The menu is a member because it must outlive this call while it is popped up; the previous
	// one is deleted only at the next opening.
	delete _invert_menu;
	_invert_menu = new Gtk::Menu;
	_invert_menu->set_name ("VelmorContextMenu");

	// Ticking an inverted channel emits "toggled" with the handler already connected. While the
	// counter is above zero, invert_menu_toggled returns at once; without it, merely opening the
	// menu would flip each inverted channel back.
	++_i_am_the_modifier;
	for (uint32_t i = 0; i < N; ++i) {
		Gtk::CheckMenuItem* item = Gtk::manage (new Gtk::CheckMenuItem (ZELT::string_compose (X_("Ø%1"), i + 1)));
		item->signal_toggled ().connect ([this, i] () { invert_menu_toggled (i); });
		item->set_active (_route->phase_control ()->inverted (i));
		_invert_menu->append (*item);
	}
	--_i_am_the_modifier;

	_invert_menu->show_all ();
	_invert_menu->popup (0, ev->time);
	return true;
}

bool
RouteUI::invert_release (GdkEventButton* ev, uint32_t i)
{
	if (ev->button != 1 || i >= _invert_buttons.size () || !_route) {
		return false;
	}
	// With too many channels the press has already opened the menu, and this button stands for no
	// single channel.
	if (_route->phase_control ()->size () > _max_invert_buttons) {
		return false;
	}
	// The new value is the opposite of what the button shows. The button is not changed here; the
	// display follows from the control.
	bool const active = _invert_buttons[i]->get_active ();
	if (std::dynamic_pointer_cast<Send> (_current_delivery)) {
		if (std::shared_ptr<AutomationControl> ac = send_polarity_control (_current_delivery)) {
			// NoGroup confines the change to this send.
			ac->set_value (active ? 0.0 : 1.0, ZELT::Controllable::NoGroup);
		}
		return false;
	}
	_route->phase_control ()->set_phase_invert (i, !active);
	return false;
}

void
RouteUI::invert_menu_toggled (uint32_t c)
{
	if (_i_am_the_modifier || !_route) {
		return;
	}
	std::shared_ptr<PhaseControl> pc = _route->phase_control ();
	// Flips the control's own value and ignores the tick of the menu item, which is why unguarded
	// calls during the building would do harm.
	pc->set_phase_invert (c, !pc->inverted (c));
}
