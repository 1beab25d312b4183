#pragma once

/* The column left of the cue strips: one launch button per cue row (a
 * click launches that row in every cue track), and under them the button
 * that stops every clip: at the quantisation point, or at once with the
 * primary modifier. */

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

class CueBoxWidget : public Gtk::VBox
{
public:
	CueBoxWidget ();

	/* the launch button of each row, top to bottom, and the stop-all button */
	std::vector<Gtk::EventBox*> const& cue_buttons () const { return _buttons; }
	Gtk::EventBox& stop_all_button () { return *_stop_all; }

private:
	std::vector<Gtk::EventBox*> _buttons;
	Gtk::EventBox* _stop_all;
};
