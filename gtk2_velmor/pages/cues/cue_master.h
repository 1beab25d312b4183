#pragma once

/* The button under the cue column that stops every clip: at the
 * quantisation point, or at once with the primary modifier. */

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

class CueMaster : public Gtk::VBox
{
public:
	CueMaster ();

	Gtk::EventBox& stop_all_button () { return *_stop_all; }

private:
	Gtk::EventBox* _stop_all;
};
