/* The idle lock: after "lock-gui-after-seconds" without user input in the
 * editor's window the GUI locks behind the lock dialog. User input is what
 * the editor's window sees of the pointer and the keys while its page shows;
 * the check runs every 30 seconds from the page's realization (when the
 * option is on) and again from each unlock; the window followed is the one
 * the page is in, the main window or the page's own. */

#include <glibmm/main.h>
#include <glibmm/timer.h>

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"

#include "editing/editor/editor.h"

namespace {
const unsigned lock_check_interval_ms = 30000;
} // namespace

void
Editor::setup_idle_lock ()
{
	_last_event_time = g_get_monotonic_time ();
	_contents.signal_realize ().connect (sigc::mem_fun (*this, &Editor::on_realize));
	/* the page moves between the main window and one of its own: follow the window it is in */
	_contents.signal_hierarchy_changed ().connect ([this] (Gtk::Widget*) {
		use_own_window ();
		cursors ().dress_pane_dividers (_contents);
	});
}

void
Editor::on_realize ()
{
	if (UIConfiguration::instance ().get_lock_gui_after_seconds ()) {
		start_lock_event_timing ();
	}
}

void
Editor::use_own_window ()
{
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (_contents.get_toplevel ());
	if (win && !win->get_is_toplevel ()) {
		win = nullptr;
	}
	if (win == _event_window) {
		return;
	}
	_event_window_connection.disconnect ();
	_event_window = win;
	if (win) {
		/* before the window's own handling, so that nothing the window does hides the input */
		_event_window_connection = win->signal_event ().connect (sigc::mem_fun (*this, &Editor::generic_event_handler), false);
	}
}

void
Editor::start_lock_event_timing ()
{
	/* one check cycle at a time: a second lock while checking needs no second timer */
	if (_lock_timer.connected ()) {
		return;
	}
	_lock_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Editor::lock_timeout_callback), lock_check_interval_ms);
}

bool
Editor::lock_timeout_callback ()
{
	const uint32_t limit = UIConfiguration::instance ().get_lock_gui_after_seconds ();
	if (limit == 0) {
		_lock_timer.disconnect ();
		return false;
	}
	const double idle = (g_get_monotonic_time () - _last_event_time) * 1e-6;
	if (idle > limit) {
		_lock_timer.disconnect ();
		lock ();
		return false;
	}
	return true;
}

bool
Editor::generic_event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
	case GDK_KEY_PRESS:
	case GDK_KEY_RELEASE:
		if (_contents.get_mapped ()) {
			_last_event_time = g_get_monotonic_time ();
		}
		break;
	case GDK_LEAVE_NOTIFY:
		switch (ev->crossing.detail) {
		case GDK_NOTIFY_VIRTUAL:
		case GDK_NOTIFY_NONLINEAR:
		case GDK_NOTIFY_NONLINEAR_VIRTUAL:
			/* the pointer left the window, not just into one of its children */
			if (VELMOR_UI::theVelmorUI) {
				VELMOR_UI::theVelmorUI->reset_focus (&_contents);
			}
			break;
		default:
			break;
		}
		break;
	default:
		break;
	}
	return false;
}
