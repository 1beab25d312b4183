#pragma once

/* "Build Configuration": the engine's description of how it was built,
 * read-only, in a scrolled text view. Its owner runs and hides it. */

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "windows/velmor_dialog.h"

// Made by the about box on first use and owned by it.
class ConfigInfoDialog : public VelmorDialog
{
public:
	ConfigInfoDialog ();

	Gtk::TextView& text_view () { return _text_view; }

private:
	Gtk::TextView _text_view;
	Gtk::ScrolledWindow _scroller;
};
