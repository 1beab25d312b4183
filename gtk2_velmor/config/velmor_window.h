#pragma once

/* The base of every tool window of the program that is not a dialog. */

#include <string>

#include <gtkmm/window.h>

#include "config/keyboard_focus.h"

#include "zedor2ezu/visibility_tracker.h"

#include "velmor/session/session_handle.h"

class VelmorWindow : public VELMOR_UI_UTILS::KeyboardTracked<Gtk::Window>, public VELMOR::SessionHandlePtr, public Zedor2ezu::VisibilityTracker
{
public:
	VelmorWindow (std::string title);
	VelmorWindow (Gtk::Window& parent, std::string title);
	~VelmorWindow () override;

	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	void on_unmap () override;
	bool on_delete_event (GdkEventAny*) override;

private:
	void init ();
};
