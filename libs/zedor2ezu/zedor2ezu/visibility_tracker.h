#pragma once

#include <gdk/gdk.h>
#include <sigc++/trackable.h>

namespace Gtk {
class Window;
}

namespace Zedor2ezu {

/** Follows whether a window is on screen and uncovered, fully or in part.
 *
 *  With the window manager's visibility in use (see set_use_window_manager_visibility)
 *  a window covered by others counts as not fully visible; without it, a mapped window
 *  always counts as fully visible. */
class VisibilityTracker : public virtual sigc::trackable
{
public:
	explicit VisibilityTracker(Gtk::Window&);
	virtual ~VisibilityTracker() {}

	static void set_use_window_manager_visibility(bool);
	static bool use_window_manager_visibility() { return _use_window_manager_visibility; }

	/** Hides a fully visible window; shows and raises it otherwise. */
	void cycle_visibility();

	bool fully_visible() const;
	bool partially_visible() const;
	bool not_visible() const;

	Gtk::Window& window() const { return _window; }

protected:
	bool handle_visibility_notify_event(GdkEventVisibility*);

	Gtk::Window& _window;
	GdkVisibilityState _visibility_state;

private:
	static bool _use_window_manager_visibility;
};

} // namespace Zedor2ezu
