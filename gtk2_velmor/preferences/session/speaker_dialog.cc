/*
 * Draws the speakers of one layout and turns pointer, button and spinner input into add, move and
 * remove calls on it. The layout is held weakly, so the handlers lock it first and do nothing once
 * it is gone. Selection and grab are indexes that speaker_at checks again, while moves and
 * removals name a speaker by its id. A press selects and grabs, motion moves, the release drops.
 * Position and layout signals bring the results back to the spinner and the drawing, with two
 * flags stopping the echoes.
 */
#include <cmath>
#include <cstdio>

#include <gtkmm/label.h>

#include "zedor2ezu/keyboard.h"

#include "velmor/mixer/speakers.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "input/motion_position.h"

#include "preferences/session/speaker_dialog.h"

using VELMOR::Speaker;
using VELMOR::Speakers;

// The frame keeps its child 1.5 times as wide as high, the ratio of the 300 by 200 size set below,
// so a square of the area's height leaves room at the sides. The adjustment's page size of 0 lets
// it reach 360.
SpeakerDialog::SpeakerDialog ()
	: VelmorWindow (_("Speaker Configuration"))
	, _main_hbox (false, 0)
	, _button_vbox (false, 0)
	, _circle_frame ("", 0.5, 0.5, 1.5, false)
	, _azimuth_adjustment (0, 0.0, 360.0, 10.0, 1.0, 0)
	, _azimuth_spinner (_azimuth_adjustment, 0, 0)
	, _add_speaker_button (_("Add Speaker"))
	, _remove_speaker_button (_("Remove Speaker"))
{
	_button_vbox.set_border_width (6);
	_button_vbox.set_spacing (6);
	_button_vbox.pack_start (_add_speaker_button, false, false);

	_circle_frame.set_size_request (300, 200);
	_circle_frame.set_shadow_type (Gtk::SHADOW_NONE);
	_circle_frame.add (_darea);

	_main_hbox.set_spacing (6);
	_main_hbox.set_border_width (6);
	_main_hbox.pack_start (_circle_frame, true, true);
	_main_hbox.pack_start (_button_vbox, false, false);

	Gtk::HBox* current_speaker_hbox = Gtk::manage (new Gtk::HBox (false, 4));
	current_speaker_hbox->pack_start (*Gtk::manage (new Gtk::Label (_("Azimuth:"))), false, false);
	current_speaker_hbox->pack_start (_azimuth_spinner, true, true);
	current_speaker_hbox->pack_start (_remove_speaker_button, true, true);

	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox (false, 0));
	vbox->pack_start (_main_hbox, true, true);
	vbox->pack_start (*current_speaker_hbox, true, true);
	vbox->show_all ();
	add (*vbox);

	_darea.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);

	_darea.signal_size_allocate ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_size_allocate));
	_darea.signal_expose_event ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_expose_event));
	_darea.signal_button_press_event ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_button_press_event));
	_darea.signal_button_release_event ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_button_release_event));
	_darea.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_motion_notify_event));

	_add_speaker_button.signal_clicked ().connect (sigc::mem_fun (*this, &SpeakerDialog::add_speaker));
	_remove_speaker_button.signal_clicked ().connect (sigc::mem_fun (*this, &SpeakerDialog::remove_speaker));
	_azimuth_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &SpeakerDialog::azimuth_changed));

	// Nothing is selected yet, and set_selected (-1) would return early on the initial -1, so the
	// two are switched off here.
	_azimuth_spinner.set_sensitive (false);
	_remove_speaker_button.set_sensitive (false);
}

SpeakerDialog::~SpeakerDialog ()
{
	_position_connection.disconnect ();
	_layout_connection.disconnect ();
}

std::shared_ptr<Speakers>
SpeakerDialog::get_speakers () const
{
	return _speaker_model.lock ();
}

void
SpeakerDialog::set_speakers (std::shared_ptr<Speakers> s)
{
	// The former layout is let go first, so that its later changes no longer reach this dialog. A
	// null layout is allowed and leaves the dialog unbound.
	_layout_connection.disconnect ();
	_speaker_model = s;
	if (s) {
		s->Changed.connect (_layout_connection, ZELT::invalidator (*this), [this] () { layout_changed (); }, gui_loop ());
	}
	/* a selection of another layout means nothing here */
	_grabbed_index = -1;
	// Also ends the position connection to a speaker of the former layout.
	set_selected (-1);
	queue_draw ();
}

// Gives null for a negative index, one past the end or a layout that is gone, so callers can pass
// -1 or a stale index without checking first.
std::shared_ptr<Speaker>
SpeakerDialog::speaker_at (int index) const
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	if (!sp || index < 0 || index >= int (sp->speakers ().size ())) {
		return std::shared_ptr<Speaker> ();
	}
	return sp->speakers ()[index];
}

int
SpeakerDialog::selected_index () const
{
	/* an index the layout no longer has stands for no selection */
	return speaker_at (_selected_index) ? _selected_index : -1;
}

// With four speakers and index 3 selected, a layout cut to three clears the selection, while index
// 1 would stay selected. The grab is checked the same way.
void
SpeakerDialog::layout_changed ()
{
	if (!speaker_at (_selected_index)) {
		set_selected (-1);
	}
	if (!speaker_at (_grabbed_index)) {
		_grabbed_index = -1;
	}
	queue_draw ();
}

void
SpeakerDialog::darea_size_allocate (Gtk::Allocation& alloc)
{
	int side = alloc.get_height ();
	// A 300 by 200 area gives a side of 180, left 40 and top 10. At a height of 100 or less the
	// side is the full height.
	if (side > 100) {
		side -= 20;
	}
	_square_width = _square_height = side;
	_square_left = (alloc.get_width () - side) / 3;
	_square_top = (alloc.get_height () - side) / 2;
}

// With side 180, left 40 and top 10, (0, 1) lands on (130, 10), the top of the circle, and (1, 0)
// on (220, 100), its right edge.
void
SpeakerDialog::cart_to_gtk (ZELT::CartesianVector& c) const
{
	int const hw = _square_width / 2;
	int const hh = _square_height / 2;
	c.x = (c.x + 1.0) * hw + _square_left;
	c.y = (1.0 - c.y) * hh + _square_top;
}

void
SpeakerDialog::gtk_to_cart (ZELT::CartesianVector& c) const
{
	c.x = (c.x - _square_left) / (_square_width * 0.5) - 1.0;
	c.y = 1.0 - (c.y - _square_top) / (_square_height * 0.5);
}

// Sets the length to 1 and keeps the direction: (0.3, 0.4), of length 0.5, becomes (0.6, 0.8). z
// only receives the third result.
void
SpeakerDialog::clamp_to_circle (double& x, double& y) const
{
	double azi, ele, len, z;
	ZELT::cartesian_to_spherical (x, y, 0.0, azi, ele, len);
	ZELT::spherical_to_cartesian (azi, ele, 1.0, x, y, z);
}

bool
SpeakerDialog::speaker_point (int index, double& x, double& y) const
{
	std::shared_ptr<Speaker> s = speaker_at (index);
	if (!s) {
		return false;
	}
	ZELT::CartesianVector c = s->coords ();
	cart_to_gtk (c);
	x = c.x;
	y = c.y;
	return true;
}

bool
SpeakerDialog::darea_expose_event (GdkEventExpose* event)
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	if (!sp) {
		return false;
	}

	Cairo::RefPtr<Cairo::Context> cr = _darea.get_window ()->create_cairo_context ();
	cr->set_line_width (1.0);
	cr->rectangle (event->area.x, event->area.y, event->area.width, event->area.height);
	cr->set_source_rgba (0.1, 0.1, 0.1, 1.0);
	cr->fill_preserve ();
	cr->clip ();

	// From here on the origin is the square's corner, so the dots below are placed without
	// _square_left and _square_top, unlike in cart_to_gtk.
	cr->translate (_square_left, _square_top);

	int const hw = _square_width / 2;
	int const hh = _square_height / 2;

	cr->set_source_rgb (0.0, 0.1, 0.7);
	cr->move_to (0.5, hh + 0.5);
	cr->line_to (_square_width + 0.5, hh + 0.5);
	cr->stroke ();
	cr->move_to (hw + 0.5, 0.5);
	cr->line_to (hw + 0.5, _square_height + 0.5);
	cr->stroke ();
	cr->arc (hw, hh, hh, 0.0, 2.0 * M_PI);
	cr->stroke ();

	cr->select_font_face ("sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
	double dot;
	if (_square_height >= 100) {
		cr->set_font_size (16);
		dot = 4;
	} else {
		cr->set_font_size (10);
		dot = 2;
	}

	int const selected = selected_index ();
	int n = 0;
	for (std::shared_ptr<Speaker> const& s : sp->speakers ()) {
		ZELT::CartesianVector const& c = s->coords ();
		double const px = floor ((c.x + 1.0) * hw);
		double const py = floor ((1.0 - c.y) * hh);
		if (n == selected) {
			cr->set_source_rgb (0.8, 0.8, 0.2);
		} else {
			cr->set_source_rgb (0.8, 0.2, 0.1);
		}
		// Starts a new subpath at the arc's first point; otherwise cairo would join the arc by a
		// line to where the previous label ended.
		cr->move_to (px + dot, py);
		cr->arc (px, py, dot, 0, 2.0 * M_PI);
		cr->fill ();

		char buf[256];
		// Labels count from 1, and the selected one adds its azimuth in whole degrees: index 2 at
		// 89.6 reads 3:90.
		if (n == selected) {
			snprintf (buf, sizeof (buf), "%d:%d", n + 1, (int) lrint (s->angles ().azi));
		} else {
			snprintf (buf, sizeof (buf), "%d", n + 1);
		}
		cr->move_to (px + 6, py + 6);
		cr->show_text (buf);
		++n;
	}
	return true;
}

int
SpeakerDialog::find_closest_object (double x, double y) const
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	if (!sp) {
		return -1;
	}
	float best_distance = 1e9f;
	int closest = -1;
	int n = 0;
	for (std::shared_ptr<Speaker> const& s : sp->speakers ()) {
		ZELT::CartesianVector c = s->coords ();
		cart_to_gtk (c);
		float const distance = sqrtf ((c.x - x) * (c.x - x) + (c.y - y) * (c.y - y));
		if (distance < best_distance) {
			best_distance = distance;
			closest = n;
		}
		++n;
	}
	// A point more than 20 pixels from the nearest dot hits nothing. An empty layout also gives
	// -1, as the distance is still the starting 1e9.
	return best_distance <= 20 ? closest : -1;
}

bool
SpeakerDialog::darea_button_press_event (GdkEventButton* ev)
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	if (!sp) {
		return false;
	}
	// GDK sends this event after the second ordinary press of a double click; returning before the
	// reset keeps the grab which that press made.
	if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
		return false;
	}

	_grabbed_index = -1;
	if (ev->button != 1 && ev->button != 2) {
		return false;
	}

	int const i = find_closest_object (ev->x, ev->y);
	set_selected (i);
	_grabbed_index = i;

	int const px = (int) floor (ev->x);
	int const py = (int) floor (ev->y);
	if (std::shared_ptr<Speaker> s = speaker_at (i)) {
		ZELT::CartesianVector c = s->coords ();
		cart_to_gtk (c);
		// Remembers the gap between dot and pointer so that the dot does not jump: a press at 223
		// on a dot at 220 stores 3, and a pointer at 200 later asks for 197.
		_grab_offset_x = (px - _square_left) - (c.x - _square_left);
		_grab_offset_y = (py - _square_top) - (c.y - _square_top);
	}
	// The state of a press event holds the buttons down before it, so a first press moves nothing
	// here.
	return handle_motion (px, py, GdkModifierType (ev->state));
}

bool
SpeakerDialog::darea_button_release_event (GdkEventButton* ev)
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	if (!sp) {
		return false;
	}
	bool ret = false;
	int const x = (int) floor (ev->x);
	int const y = (int) floor (ev->y);
	switch (ev->button) {
	case 1:
		if (Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::TertiaryModifier)) {
			queue_draw ();
			ret = true;
		} else {
			// The state of a release still holds the button let go, so the last position is
			// applied. handle_motion needs the grab, which is therefore cleared after the switch.
			ret = handle_motion (x, y, GdkModifierType (ev->state));
		}
		break;
	case 2:
		ret = handle_motion (x, y, GdkModifierType (ev->state));
		break;
	default:
		break;
	}
	_grabbed_index = -1;
	return ret;
}

bool
SpeakerDialog::darea_motion_notify_event (GdkEventMotion* ev)
{
	int x, y;
	GdkModifierType state;
	VELMOR_UI_UTILS::motion_position (ev, x, y, state);
	return handle_motion (x, y, state);
}

bool
SpeakerDialog::handle_motion (int evx, int evy, GdkModifierType state)
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	if (!sp) {
		return false;
	}
	std::shared_ptr<Speaker> s = speaker_at (_grabbed_index);
	if (!(state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK)) || !s) {
		return false;
	}

	// Only button 1 alone moves the speaker; button 2, or both together, counts as handled and
	// changes nothing.
	if ((state & GDK_BUTTON1_MASK) && !(state & GDK_BUTTON2_MASK)) {
		ZELT::CartesianVector c = s->coords ();
		cart_to_gtk (c);
		double x = (evx - _square_left) - _grab_offset_x + _square_left;
		double y = (evy - _square_top) - _grab_offset_y + _square_top;
		if (x != c.x || y != c.y) {
			ZELT::CartesianVector target (x, y, 0);
			gtk_to_cart (target);
			clamp_to_circle (target.x, target.y);
			double azi, ele, len;
			ZELT::cartesian_to_spherical (target.x, target.y, 0.0, azi, ele, len);
			/* only the direction around the circle changes: the
			 * speaker keeps its elevation and distance */
			ZELT::AngularVector a = s->angles ();
			a.azi = azi;
			sp->move (s->id (), a);
			queue_draw ();
		}
	}
	return true;
}

void
SpeakerDialog::add_speaker ()
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	if (!sp) {
		return;
	}
	sp->add (ZELT::AngularVector (0, 0, 1));
	queue_draw ();
}

void
SpeakerDialog::set_selected (int i)
{
	if (!speaker_at (i)) {
		i = -1;
	}
	if (i == _selected_index) {
		return;
	}
	_selected_index = i;
	queue_draw ();
	// At most one speaker is followed, so the former one is released before the next is connected.
	_position_connection.disconnect ();
	_azimuth_spinner.set_sensitive (i != -1);
	_remove_speaker_button.set_sensitive (i != -1);

	if (std::shared_ptr<Speaker> s = speaker_at (i)) {
		/* showing the azimuth of the speaker selected moves nothing */
		_setting_azimuth = true;
		_azimuth_adjustment.set_value (s->angles ().azi);
		_setting_azimuth = false;
		s->PositionChanged.connect (_position_connection, ZELT::invalidator (*this), [this] () { speaker_position_changed (); }, gui_loop ());
	}
}

void
SpeakerDialog::azimuth_changed ()
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	std::shared_ptr<Speaker> s = speaker_at (_selected_index);
	if (!sp || _setting_azimuth || !s) {
		return;
	}
	// A position signal arriving during the move is ignored, as the spinner already holds this
	// value.
	_moving_speaker = true;
	ZELT::AngularVector a = s->angles ();
	a.azi = _azimuth_adjustment.get_value ();
	sp->move (s->id (), a);
	_moving_speaker = false;
	queue_draw ();
}

// Brings a drag, or a move made elsewhere, into the spinner. set_value runs azimuth_changed, and
// _setting_azimuth keeps that from moving the speaker again.
void
SpeakerDialog::speaker_position_changed ()
{
	std::shared_ptr<Speaker> s = speaker_at (_selected_index);
	if (_moving_speaker || !s) {
		return;
	}
	_setting_azimuth = true;
	_azimuth_adjustment.set_value (s->angles ().azi);
	_setting_azimuth = false;
	queue_draw ();
}

void
SpeakerDialog::remove_speaker ()
{
	std::shared_ptr<Speakers> sp = _speaker_model.lock ();
	std::shared_ptr<Speaker> s = speaker_at (_selected_index);
	if (!sp || !s) {
		return;
	}
	sp->remove (s->id ());
	// The index now names the next speaker or none: after removing index 1 of 4, the former index
	// 2 sits there.
	set_selected (-1);
	queue_draw ();
}
