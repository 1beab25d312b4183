#pragma once

/* The base of every tool window of the program that is not a dialog: set
 * up as the program's dialog windows are, hidden by the application's
 * close-all signal, and handing the keys it does not use itself to the
 * program's key bindings (unless it is modal). GUI thread only; it owns
 * nothing beyond the window. */

#include <string>

#include <gtkmm/window.h>

#include "windows/keyboard_focus.h"

#include "zedor2ezu/visibility_tracker.h"

#include "velmor/session/session_handle.h"

// The base of the tool windows (the connection managers, the piano-roll
// window, the script manager and the like); most are made on first use by the
// main window's window list.
class VelmorWindow : public VELMOR_UI_UTILS::KeyboardTracked<Gtk::Window>, public VELMOR::SessionHandlePtr, public Zedor2ezu::VisibilityTracker
{
public:
	/* at the configured default position, or centred on its parent */
	// Made with new by the window manager's proxies (which own them) or by their
	// users; the session is given through set_session.
	VelmorWindow (std::string title);
	VelmorWindow (Gtk::Window& parent, std::string title);
	~VelmorWindow () override;

	/* the window's own mnemonics, accelerators and focus widget first,
	 * then the program's bindings */
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	/* gives up the keyboard focus tracking when it goes */
	void on_unmap () override;
	/* closing hides or destroys as the toolkit does; derived windows that
	 * stay (tool windows) override it */
	bool on_delete_event (GdkEventAny*) override;

private:
	// the set-up both constructors share
	void init ();
};
