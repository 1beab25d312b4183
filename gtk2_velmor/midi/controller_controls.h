#pragma once

/* A row for one MIDI controller: a "show" button (whether its lane is
 * shown), an "edit" button (whether it is being edited) and the
 * controller's name. The buttons only tell their owner they were clicked
 * (ShowClicked, EditClicked); the owner decides and sets their states with
 * set_showing and set_editing. GUI thread only. */

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobuttongroup.h>

namespace VelmorWidgets {
class VelmorButton;
}

// The owner keeps one controller edited at a time through set_editing; the
// radio group given to the constructor is not used.
class ControllerControls : public Gtk::HBox
{
public:
	/* the group is not used: the rows of several controllers do not
	 * exclude each other */
	ControllerControls (int controller, std::string const& name, Gtk::RadioButtonGroup&);
	~ControllerControls () override;

	int controller () const { return _controller; }
	std::string name () const { return _label.get_text (); }

	bool showing () const;
	bool editing () const;
	/* the show button lit, with the eye while showing and the touched mark
	 * while not */
	void set_showing (bool);
	void set_editing (bool);

	VelmorWidgets::VelmorButton& show_button () { return *_show_button; }
	VelmorWidgets::VelmorButton& edit_button () { return *_edit_button; }

	sigc::signal<void> ShowClicked;
	sigc::signal<void> EditClicked;

private:
	VelmorWidgets::VelmorButton* _show_button;
	VelmorWidgets::VelmorButton* _edit_button;
	Gtk::Label _label;
	int _controller;
};
