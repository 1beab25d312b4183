#pragma once

/* The cue column in a window of its own ("CueBox for XXXX"): one cue box
 * widget, sixteen rows high. Keys pressed there act as in the main window. */

#include <gtkmm/window.h>

class CueBoxWidget;

// GUI thread; the window owns its widget.
class CueBoxWindow : public Gtk::Window
{
public:
	CueBoxWindow ();

	CueBoxWidget& cue_box_widget () const { return *_widget; }

protected:
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	CueBoxWidget* _widget;
};
