#pragma once

/* The base of every dialog of the program: set up as the program's dialog
 * windows are, registered with the window manager's list while it lives,
 * closed (cancelled) by the application's close-all signal, and stepping
 * the splash screen back while it shows. GUI thread only. It owns its
 * window-manager proxy; the session it is given stays the caller's. */

#include <string>

#include <gtkmm/dialog.h>

#include "windows/keyboard_focus.h"

#include "velmor/session/session_handle.h"

namespace WM {
class ProxyTemporary;
}

// Derived dialogs are either made on the stack and run modally, or made with
// new by their owner and shown; either way a response first hides the dialog.
class VelmorDialog : public VELMOR_UI_UTILS::KeyboardTracked<Gtk::Dialog>, public VELMOR::SessionHandlePtr
{
public:
	// the second form is transient for (and centred on) parent
	VelmorDialog (std::string const& title, bool modal = false, bool use_separator = false);
	VelmorDialog (Gtk::Window& parent, std::string const& title, bool modal = false, bool use_separator = false);
	~VelmorDialog () override;

	/* closing hides the dialog; run () then ends with the delete response */
	bool on_delete_event (GdkEventAny*) override;
	void on_unmap () override;
	/* the splash screen steps back behind the dialog */
	void on_show () override;
	/* hides the dialog and lets pending GUI work run (unless disallowed)
	 * before the response handlers */
	void on_response (int) override;

	/* a flag for derived dialogs that grey out their controls while busy */
	void set_ui_sensitive (bool yn) { _ui_sensitive = yn; }
	bool ui_sensitive () const { return _ui_sensitive; }

	/* The slot of the application's close-all signal: hides the dialog and
	 * ends it with the cancel response, without running response handlers. */
	void close_self ();
	/* Lets the splash screen come back if this dialog made it step back. */
	void pop_splash ();
	/* Responses no longer run pending GUI work. */
	void disallow_idle () { _idle_allowed = false; }

	bool splash_pushed () const { return _splash_pushed; }
	WM::ProxyTemporary* proxy () const { return _proxy; }

private:
	bool _ui_sensitive;
	// its entry in the window manager's list while the dialog lives (owned)
	WM::ProxyTemporary* _proxy;
	// this dialog made the splash screen step back (pop_splash undoes it)
	bool _splash_pushed;
	bool _idle_allowed;

	// the set-up both constructors share: the window manager's proxy and the
	// close-all connection
	void init ();
};
