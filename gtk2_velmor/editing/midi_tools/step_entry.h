#pragma once

/* The one step-entry window: note length (with dots and triplets), chord
 * entry, velocity, channel and octave, rests, sustain, moving the insert
 * point, and a piano keyboard whose released keys enter notes. It serves
 * the step editor of one track at a time; its commands are the actions of
 * the "StepEditing" group, bound to keys by the "Step Editing" set. */

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/togglebutton.h>

#include "temporal/beats.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_window.h"
#include "shared_widgets/piano_keyboard.h"

namespace Zedor2ezu {
class Bindings;
}

class StepEditor;

// One window for the program (instance), shown by a track's StepEditor while
// it step-edits; GUI thread only.
class StepEntry : public VelmorWindow
{
public:
	/* the window, made on first use (the actions must exist by then) */
	static StepEntry* instance ();
	/* the window if it was made, else null */
	static StepEntry* existing () { return _instance; }
	~StepEntry () override;

	// serves `se` (the one it served before is told it is done); none hides it
	void set_step_editor (StepEditor*);
	/* a step editor that goes: the window serves none and hides */
	void forget_step_editor (StepEditor*);
	StepEditor* step_editor () const { return _step_editor; }

	// the length chosen, in beats: a 1/N note (4 is a quarter), two thirds of it
	// as a triplet, longer by each dot
	Temporal::Beats note_length ();
	// 0..127
	int note_velocity () const;
	// 0..15 (shown 1 to 16)
	int note_channel () const;
	int octave () const { return (int) _octave_adjustment.get_value (); }

	// Each sends the chosen note (0..127), a rest of the note length or of the
	// grid, a sustain (the selected notes longer), or a step back to the step
	// editor; nothing while it serves none.
	void insert_note (uint8_t note);
	void insert_semitone (int semitone); /* 0 (C) to 11 (B) of the current octave */
	void insert_rest ();
	void insert_grid_rest ();
	void do_sustain ();
	void back ();
	// moves the insert point to the edit point
	void sync_to_edit_point ();
	void toggle_chord ();
	void toggle_triplet ();
	void next_octave ();
	void prev_octave ();
	void octave_n (int);
	// inc and dec: the length's divisor by one; next and prev: half or twice
	// the note length
	void inc_note_length ();
	void dec_note_length ();
	void next_note_length ();
	void prev_note_length ();
	// inc and dec: by one; next and prev: to the next step of 16, 32 ... 127
	void inc_note_velocity ();
	void dec_note_velocity ();
	void next_note_velocity ();
	void prev_note_velocity ();
	void note_length_change (GtkAction*);
	void note_velocity_change (GtkAction*);
	void dot_change (GtkAction*);
	// the insert point rounded up to a beat, or to a bar
	void beat_resync_click ();
	void bar_resync_click ();

	Gtk::Adjustment& length_adjustment () { return _length_adjustment; }
	Gtk::Adjustment& velocity_adjustment () { return _velocity_adjustment; }
	Gtk::Adjustment& channel_adjustment () { return _channel_adjustment; }
	Gtk::Adjustment& octave_adjustment () { return _octave_adjustment; }
	Gtk::Adjustment& dot_adjustment () { return _dot_adjustment; }
	APianoKeyboard& piano () { return _piano; }

	/* the "StepEditing" actions and the "Step Editing" key bindings, made
	 * once at start-up */
	static void setup_actions_and_bindings ();
	static void register_actions ();
	static void load_bindings ();
	static Zedor2ezu::Bindings* bindings;

protected:
	// keys go to the focus widget first (the piano, a spinner), then to the
	// editor's bindings
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	StepEntry ();
	static StepEntry* _instance;

	// dots 0..3, channel 1..16, octave 0..10, length divisor 1..128 (4 at
	// first), velocity 0..127 (64 at first)
	Gtk::Adjustment _dot_adjustment;
	Gtk::Adjustment _channel_adjustment;
	Gtk::Adjustment _octave_adjustment;
	Gtk::Adjustment _length_adjustment;
	Gtk::Adjustment _velocity_adjustment;
	// the step editor served, or nullptr
	StepEditor* _step_editor;
	bool _syncing_presets;

	VelmorWidgets::VelmorButton _chord_button;
	VelmorWidgets::VelmorButton _length_buttons[7];
	Gtk::ToggleButton _triplet_button;
	Gtk::ToggleButton _dot_buttons[4];
	Gtk::Button _sustain_button;
	Gtk::Button _rest_button;
	Gtk::Button _grid_rest_button;
	Gtk::Button _back_button;
	Gtk::Button _beat_resync_button;
	Gtk::Button _bar_resync_button;
	Gtk::Button _edit_point_button;
	VelmorWidgets::VelmorButton _velocity_buttons[8];
	Gtk::SpinButton _channel_spinner;
	Gtk::SpinButton _length_spinner;
	Gtk::SpinButton _velocity_spinner;
	Gtk::SpinButton _octave_spinner;
	APianoKeyboard _piano;

	void length_value_change ();
	void velocity_value_change ();
	void dot_value_change ();
	// a piano key released: that note is entered
	void note_off_event_handler (int note);
	void rest_event_handler ();
};
