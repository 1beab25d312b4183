/*
 * Decides who gets a key press, and carries out the number pad's transport keys. A press is
 * offered to the virtual keyboard's window first, then to the binding sets of the focused widget
 * and its parents, those of the page or window, the global bindings and last the GTK widgets;
 * while text is being typed, the widgets come before the bindings. A digit of the number pad runs
 * a transport command or, after a decimal key, adds to a marker number.
 */
#include <cstdint>
#include <limits>

#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/toggleaction.h>

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"

#include "program/program.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"

#include "editing/editor/public_editor.h"

using namespace std;
using Zedor2ezu::Bindings;
using Zedor2ezu::Keyboard;
using Zedor2ezu::KeyboardKey;

namespace {

// The sets are tried in order and the first that handles the key ends the search. A null list or a
// null entry counts as having no binding.
bool
activate_sets (std::vector<Bindings*> const* sets, KeyboardKey const& k)
{
	if (!sets) {
		return false;
	}
	for (Bindings* b : *sets) {
		if (!b) {
			continue;
		}
		/* a key of a set whose action is switched off where the key was
		 * pressed (the note keys outside note editing, the automation keys
		 * outside an automation row) is left to the next set and the widgets */
		Bindings::KeybindingMap const& keys = b->keys (Bindings::Press);
		Bindings::KeybindingMap::const_iterator i = keys.find (k);
		if (i != keys.end () && i->second.action && !i->second.action->is_sensitive ()) {
			continue;
		}
		if (b->activate (k, Bindings::Press)) {
			return true;
		}
	}
	return false;
}

// Climbs from the focused widget to its window, so the innermost set wins. The widget data under
// this name must be a vector of Bindings pointers, as the cast from a void pointer cannot check
// it.
bool
activate_focus_chain (Gtk::Widget* focus, KeyboardKey const& k)
{
	for (Gtk::Widget* w = focus; w; w = w->get_parent ()) {
		std::vector<Bindings*>* sets = static_cast<std::vector<Bindings*>*> (w->get_data ("velmor-bindings"));
		if (activate_sets (sets, k)) {
			return true;
		}
	}
	return false;
}

// GTK delivers events to realized widgets only; without a focus, the window alone has to be
// realized.
bool
window_can_take (Gtk::Window& window, Gtk::Widget* focus)
{
	return window.get_realized () && (!focus || focus->get_realized ());
}

} // namespace

bool
VELMOR_UI::key_event_handler (GdkEventKey* ev, Gtk::Window* event_window)
{
	if (!event_window) {
		return false;
	}

	if (WM::ProxyBase* vk = proxy ("virtual-keyboard")) {
		Gtk::Window* vkw = vk->get (false);
		if (vkw && vkw->get_visible ()) {
			if (gtk_window_propagate_key_event (vkw->gobj (), ev)) {
				return true;
			}
		}
	}

	// Tested after the virtual keyboard has had its turn, so that its window is offered key
	// releases too.
	if (ev->type != GDK_KEY_PRESS) {
		return false;
	}

	std::vector<Bindings*>* bindings = nullptr;

	if (event_window == &main_window) {
		int cur = tab_notebook.get_current_page ();
		if (cur >= 0) {
			Gtk::Widget* page = tab_notebook.get_nth_page (cur);
			if (page) {
				bindings = static_cast<std::vector<Bindings*>*> (page->get_data ("velmor-bindings"));
				/* keys go to the page shown: a focus left behind in a page
				 * out of sight (a page made later finds it there) lets go */
				Gtk::Widget* focus = main_window.get_focus ();
				if (focus && focus != page && !focus->is_ancestor (*page)) {
					main_window.unset_focus ();
				}
			}
		}
	} else {
		bindings = static_cast<std::vector<Bindings*>*> (event_window->get_data ("velmor-bindings"));
	}

	if (bindings && bindings->empty ()) {
		bindings = nullptr;
	}

	return key_press_focus_accelerator_handler (*event_window, ev, bindings);
}

bool
VELMOR_UI::key_press_focus_accelerator_handler (Gtk::Window& window, GdkEventKey* ev, std::vector<Bindings*>* bindings)
{
	Gtk::Widget* focus = window.get_focus ();
	bool special_handling_of_unmodified_accelerators = false;
	// Shift and caps lock are left out because they take part in typing: Shift with a letter goes
	// to the entry first, while any other relevant modifier leaves the key an accelerator.
	const uint32_t mask = Keyboard::RelevantModifierKeyMask & ~(GDK_SHIFT_MASK | GDK_LOCK_MASK);

	if (focus) {
		/* a text entry, or a widget that holds the keyboard for typing */
		if (dynamic_cast<Gtk::Entry*> (focus) || Keyboard::some_magic_widget_has_focus ()) {
			if (!(ev->state & mask)) {
				special_handling_of_unmodified_accelerators = true;
			}
		}
	}

	if (Keyboard::some_magic_widget_has_focus () && ev->state == Keyboard::PrimaryModifier
	    && (ev->keyval == GDK_KEY_c || ev->keyval == GDK_KEY_v || ev->keyval == GDK_KEY_x)) {
		/* the clipboard keys of a widget that edits text */
		special_handling_of_unmodified_accelerators = true;
	}

	if (special_handling_of_unmodified_accelerators) {
		if (window_can_take (window, focus)) {
			if (gtk_window_propagate_key_event (window.gobj (), ev)) {
				return true;
			}
		}

		// While a session loads, a key the text widget did not take is swallowed; outside typing,
		// the global bindings still run then.
		if (session_loading) {
			return true;
		}

		KeyboardKey k (ev->state, ev->keyval);

		if (activate_focus_chain (focus, k)) {
			return true;
		}
		if (activate_sets (bindings, k)) {
			return true;
		}
		if (global_bindings) {
			global_bindings->activate (k, Bindings::Press);
		}
		return true;
	}

	KeyboardKey k (ev->state, ev->keyval);

	if (!session_loading) {
		if (activate_focus_chain (focus, k)) {
			return true;
		}
		if (activate_sets (bindings, k)) {
			return true;
		}
	}

	if (global_bindings && global_bindings->activate (k, Bindings::Press)) {
		return true;
	}

	if (window_can_take (window, focus)) {
		gtk_window_propagate_key_event (window.gobj (), ev);
	}

	return true;
}

void
VELMOR_UI::flip_toggle_action (char const* group, char const* name)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = ActionManager::get_toggle_action (group, name, false);
	if (tact) {
		tact->set_active (!tact->get_active ());
	}
}

void
VELMOR_UI::transport_numpad_event (int num)
{
	if (numpad_entry_active) {
		/* more digits than any marker number has stay at the largest
		 * number (which names no marker), rather than overflow */
		if (numpad_marker_number > (std::numeric_limits<int32_t>::max () - num) / 10) {
			// With num 7 the limit is 214748364: that number still gives exactly 2147483647, while
			// 214748365 would overflow and is held here. Further digits find the held number above
			// the limit and leave it.
			numpad_marker_number = std::numeric_limits<int32_t>::max ();
		} else {
			numpad_marker_number = numpad_marker_number * 10 + num;
		}
		return;
	}

	switch (num) {
		case 0: toggle_roll (false, false); break;
		case 1: transport_rewind (); break;
		case 2: transport_forward (); break;
		case 3: transport_record (true); break;
		case 4: toggle_session_auto_loop (); break;
		case 5:
			transport_record (false);
			toggle_session_auto_loop ();
			break;
		case 6: flip_toggle_action ("Transport", "TogglePunch"); break;
		case 7: flip_toggle_action ("Transport", "ToggleClick"); break;
		case 8: flip_toggle_action ("Transport", "ToggleAutoReturn"); break;
		case 9: flip_toggle_action ("Transport", "ToggleFollowEdits"); break;
		default: break;
	}
}

// Decimal, 1, 2, decimal builds 1, then 12, and passes 11 to the editor. The 2 seconds run from
// the first decimal; digits do not extend them.
void
VELMOR_UI::transport_numpad_decimal ()
{
	numpad_timeout_connection.disconnect ();

	if (numpad_entry_active) {
		if (editor) {
			editor->goto_nth_marker (numpad_marker_number - 1);
		}
		numpad_entry_active = false;
	} else {
		numpad_marker_number = 0;
		numpad_entry_active = true;
		numpad_timeout_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_timeout), 2000);
	}
}

bool
VELMOR_UI::transport_numpad_timeout ()
{
	numpad_entry_active = false;
	// The disconnect is what ends the timer; the true returned below would otherwise keep it
	// firing.
	if (numpad_timeout_connection.connected ()) {
		numpad_timeout_connection.disconnect ();
	}
	return true;
}
