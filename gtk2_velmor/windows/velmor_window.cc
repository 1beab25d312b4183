/*
 * Sets up a tool window and passes on the key presses it leaves unused. A press goes to GTK's own
 * handling first, stops there if the window is modal, and is otherwise relayed to the program's
 * bindings. Unmapping tells the keyboard object that the window no longer has the keys.
 */
#include "zedor2ezu/keyboard.h"

#include "app_hooks/gui_shell.h"
#include "windows/keyboard_focus.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_window.h"
#include "windows/window_manager.h"

VelmorWindow::VelmorWindow (std::string title)
	: KeyboardTracked<Gtk::Window> (Gtk::WINDOW_TOPLEVEL)
	, VisibilityTracker (*static_cast<Gtk::Window*> (this))
{
	set_title (title);
	init ();
	set_position (UIConfiguration::instance ().get_default_window_position ());
}

VelmorWindow::VelmorWindow (Gtk::Window& parent, std::string title)
	: KeyboardTracked<Gtk::Window> (Gtk::WINDOW_TOPLEVEL)
	, VisibilityTracker (*static_cast<Gtk::Window*> (this))
{
	init ();
	set_title (title);
	set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
}

VelmorWindow::~VelmorWindow ()
{
}

void
VelmorWindow::init ()
{
	VELMOR_UI_UTILS::setup_dialog_window (*this);

	// Close-all only hides the window, so it can be shown again.
	GUIShell::CloseAllDialogs.connect (sigc::mem_fun (*this, &Gtk::Window::hide));
}

bool
VelmorWindow::on_key_press_event (GdkEventKey* ev)
{
	// A letter typed into a focused text entry is used up here and so does not trigger a binding.
	if (Gtk::Window::on_key_press_event (ev)) {
		return true;
	}
	if (get_modal ()) {
		return false;
	}
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

bool
VelmorWindow::on_key_release_event (GdkEventKey* ev)
{
	/* mnemonics, accelerators and the focus widget first, as for presses */
	if (Gtk::Window::on_key_release_event (ev)) {
		return true;
	}
	if (get_modal ()) {
		return false;
	}
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

void
VelmorWindow::on_unmap ()
{
	VELMOR_UI_UTILS::keyboard_leave (this);
	Gtk::Window::on_unmap ();
}

bool
VelmorWindow::on_delete_event (GdkEventAny*)
{
	return false;
}
