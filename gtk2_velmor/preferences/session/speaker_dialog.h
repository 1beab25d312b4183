#pragma once

/* "Speaker Configuration": the speakers of a layout as numbered dots on a
 * circle seen from above, added, removed, dragged around the circle or set
 * by azimuth. Every change goes straight to the layout. */

#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/aspectframe.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/spinbutton.h>

#include "zelt/signals.h"
#include "zelt/spherical.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class Speakers;
class Speaker;
}

// Made by the main window on first use; GUI thread only. The layout's changes
// reach it through the GUI loop.
class SpeakerDialog : public VelmorWindow
{
public:
	SpeakerDialog ();
	~SpeakerDialog () override;

	// the layout edited (held weakly: null once it is gone); set_speakers binds
	// another and clears the selection
	std::shared_ptr<VELMOR::Speakers> get_speakers () const;
	void set_speakers (std::shared_ptr<VELMOR::Speakers>);

	// the selected speaker's index in the layout (-1: none, or one the layout no
	// longer has); set_selected (-1) clears it
	int selected_index () const;
	void set_selected (int);
	Gtk::DrawingArea& drawing_area () { return _darea; }
	Gtk::Adjustment& azimuth_adjustment () { return _azimuth_adjustment; }
	Gtk::SpinButton& azimuth_spinner () { return _azimuth_spinner; }
	Gtk::Button& add_speaker_button () { return _add_speaker_button; }
	Gtk::Button& remove_speaker_button () { return _remove_speaker_button; }

	/* where speaker `index` is drawn, in drawing-area pixels */
	bool speaker_point (int index, double& x, double& y) const;

private:
	// the circle's square: the area's height (20 pixels less above 100), a third
	// of the spare width from the left
	void darea_size_allocate (Gtk::Allocation&);
	bool darea_expose_event (GdkEventExpose*);
	// a press of button 1 or 2 grabs the nearest speaker (and selects it); the
	// release lets go
	bool darea_button_press_event (GdkEventButton*);
	bool darea_button_release_event (GdkEventButton*);
	bool darea_motion_notify_event (GdkEventMotion*);
	// a drag with button 1 or 2 moves the grabbed speaker around the circle
	bool handle_motion (int x, int y, GdkModifierType);
	// the index of the speaker nearest a point, -1 without a layout
	int find_closest_object (double x, double y) const;
	// a new speaker at azimuth 0; remove takes the selected one away
	void add_speaker ();
	void remove_speaker ();
	// the spinner's azimuth (degrees) moves the selected speaker; its own moves
	// and the layout's show back in the spinner
	void azimuth_changed ();
	void speaker_position_changed ();
	void layout_changed ();
	// between the layout's coordinates (-1 to 1, y up) and the area's pixels (y down)
	void cart_to_gtk (ZELT::CartesianVector&) const;
	void gtk_to_cart (ZELT::CartesianVector&) const;
	// the point moved onto the unit circle, keeping its direction
	void clamp_to_circle (double& x, double& y) const;
	// the layout's speaker at index; null outside the layout (or without one)
	std::shared_ptr<VELMOR::Speaker> speaker_at (int index) const;

	std::weak_ptr<VELMOR::Speakers> _speaker_model;
	Gtk::HBox _main_hbox;
	Gtk::VBox _button_vbox;
	Gtk::AspectFrame _circle_frame;
	Gtk::DrawingArea _darea;
	// the selected speaker's azimuth, degrees
	Gtk::Adjustment _azimuth_adjustment;
	Gtk::SpinButton _azimuth_spinner;
	Gtk::Button _add_speaker_button;
	Gtk::Button _remove_speaker_button;
	// the circle's square in the drawing area, pixels
	int _square_width = 0;
	int _square_height = 0;
	int _square_left = 0;
	int _square_top = 0;
	// where in the dot the pointer grabbed it, pixels
	double _grab_offset_x = 0;
	double _grab_offset_y = 0;
	// the speaker being dragged, and the one selected (-1: none)
	int _grabbed_index = -1;
	int _selected_index = -1;
	// the selected speaker's moves, and the layout's changes, through the GUI loop
	ZELT::ScopedConnection _position_connection;
	ZELT::ScopedConnection _layout_connection;
	// set while the dialog moves a speaker or sets the spinner itself (no echo)
	bool _moving_speaker = false;
	bool _setting_azimuth = false;
};
