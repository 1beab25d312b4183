/*
 * Wraps one managed CueBoxWidget in a top-level window and relays its key events to the main
 * window.
 */
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "midi/cue_box_widget.h"
#include "midi/cue_box_window.h"

CueBoxWindow::CueBoxWindow ()
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, _widget (Gtk::manage (new CueBoxWidget (-1, 320)))
{
	set_title (_("CueBox for XXXX"));
	set_default_size (-1, 320);
	add (*_widget);
	_widget->show ();
}

// main_window is tested before it is called; while it is unset, the relay gets a null window.
bool
CueBoxWindow::on_key_press_event (GdkEventKey* ev)
{
	/* the main window's keys */
	return VELMOR_UI_UTILS::relay_key_press (ev, GUIShell::main_window ? GUIShell::main_window () : nullptr);
}

bool
CueBoxWindow::on_key_release_event (GdkEventKey* ev)
{
	return VELMOR_UI_UTILS::relay_key_press (ev, GUIShell::main_window ? GUIShell::main_window () : nullptr);
}
