/*
 * Tells how much of a Gtk window can be seen, combining its mapped and iconified state with the
 * last visibility event received. The queries test mapping and iconification first, and consult
 * the stored event state only while a flag shared by all trackers is on. cycle_visibility() uses
 * the same answer to hide or raise the window.
 */
#include "zedor2ezu/visibility_tracker.h"

#include <gtkmm/window.h>

namespace Zedor2ezu {

bool VisibilityTracker::_use_window_manager_visibility = true;

// Until the first event arrives the state reads fully obscured, so a freshly mapped window counts
// as not visible.
VisibilityTracker::VisibilityTracker(Gtk::Window& win)
	: _window(win)
	, _visibility_state(GDK_VISIBILITY_FULLY_OBSCURED)
{
	_window.add_events(Gdk::VISIBILITY_NOTIFY_MASK);
	_window.signal_visibility_notify_event().connect(sigc::mem_fun(*this, &VisibilityTracker::handle_visibility_notify_event));
}

void
VisibilityTracker::set_use_window_manager_visibility(bool yn)
{
	_use_window_manager_visibility = yn;
}

bool
VisibilityTracker::handle_visibility_notify_event(GdkEventVisibility* ev)
{
	_visibility_state = ev->state;
	return false;
}

void
VisibilityTracker::cycle_visibility()
{
	// With the flag on, a partly covered window is raised first; a second call, once it is
	// unobscured, hides it.
	if (fully_visible()) {
		_window.hide();
	} else {
		_window.show_all();
		_window.present();
	}
}

namespace {

bool
iconified(Gtk::Window const& w)
{
	Glib::RefPtr<Gdk::Window const> gw = w.get_window();
	// An unrealized window has no Gdk window yet and counts as not iconified.
	return gw && (gw->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
}

} // namespace

bool
VisibilityTracker::fully_visible() const
{
	if (!_window.get_mapped() || iconified(_window)) {
		return false;
	}
	if (_use_window_manager_visibility) {
		return _visibility_state == GDK_VISIBILITY_UNOBSCURED;
	}
	return true;
}

bool
VisibilityTracker::partially_visible() const
{
	if (!_window.get_mapped() || iconified(_window)) {
		return false;
	}
	if (_use_window_manager_visibility) {
		return _visibility_state == GDK_VISIBILITY_PARTIAL || _visibility_state == GDK_VISIBILITY_UNOBSCURED;
	}
	return true;
}

bool
VisibilityTracker::not_visible() const
{
	if (!_window.get_mapped() || iconified(_window)) {
		return true;
	}
	if (_use_window_manager_visibility) {
		return _visibility_state == GDK_VISIBILITY_FULLY_OBSCURED;
	}
	return false;
}

} // namespace Zedor2ezu
