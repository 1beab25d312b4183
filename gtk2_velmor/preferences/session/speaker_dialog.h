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

#include "config/velmor_window.h"

namespace VELMOR {
class Speakers;
class Speaker;
}

class SpeakerDialog : public VelmorWindow
{
public:
	SpeakerDialog ();
	~SpeakerDialog () override;

	std::shared_ptr<VELMOR::Speakers> get_speakers () const;
	void set_speakers (std::shared_ptr<VELMOR::Speakers>);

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
	void darea_size_allocate (Gtk::Allocation&);
	bool darea_expose_event (GdkEventExpose*);
	bool darea_button_press_event (GdkEventButton*);
	bool darea_button_release_event (GdkEventButton*);
	bool darea_motion_notify_event (GdkEventMotion*);
	bool handle_motion (int x, int y, GdkModifierType);
	int find_closest_object (double x, double y) const;
	void add_speaker ();
	void remove_speaker ();
	void azimuth_changed ();
	void speaker_position_changed ();
	void layout_changed ();
	void cart_to_gtk (ZELT::CartesianVector&) const;
	void gtk_to_cart (ZELT::CartesianVector&) const;
	void clamp_to_circle (double& x, double& y) const;
	std::shared_ptr<VELMOR::Speaker> speaker_at (int index) const;

	std::weak_ptr<VELMOR::Speakers> _speaker_model;
	Gtk::HBox _main_hbox;
	Gtk::VBox _button_vbox;
	Gtk::AspectFrame _circle_frame;
	Gtk::DrawingArea _darea;
	Gtk::Adjustment _azimuth_adjustment;
	Gtk::SpinButton _azimuth_spinner;
	Gtk::Button _add_speaker_button;
	Gtk::Button _remove_speaker_button;
	int _square_width = 0;
	int _square_height = 0;
	int _square_left = 0;
	int _square_top = 0;
	double _grab_offset_x = 0;
	double _grab_offset_y = 0;
	int _grabbed_index = -1;
	int _selected_index = -1;
	ZELT::ScopedConnection _position_connection;
	ZELT::ScopedConnection _layout_connection;
	bool _moving_speaker = false;
	bool _setting_azimuth = false;
};
