#pragma once

/* The on-screen piano keyboard: a drawn keyboard over the 128 MIDI notes, of
 * which a window of whole octaves is shown, played with mouse button 1 (the
 * velocity follows the height of the click within the key) and with the
 * computer keyboard through a key layout. It sends no MIDI itself: whatever
 * is played is reported through its signals, and the owner turns it into MIDI
 * or into an edit. Notes that sound elsewhere can be shown with set_note_on and
 * set_note_off, which emit nothing.
 *
 * Fixed keys (never with the primary modifier): Left and Right ask for an
 * octave down and up; Up and Down glide the pitch bend to 16383 and 0 and back
 * to 8192 on release; F1..F4 jump it to 0, 4096, 12288 and 16383 and back;
 * F5..F8 ask for the velocities 32, 64, 96 and 127. The widget does not take
 * the focus by itself: an owner that wants computer-key play sets it
 * focusable and gives it the focus. GUI thread only. */

#include <map>
#include <string>

#include <cairo.h>
#include <gtkmm/drawingarea.h>
#include <pango/pango-font.h>
#include <sigc++/signal.h>

#include "shared_widgets/piano_key_bindings.h"

// A widget held by the virtual keyboard window, the step entry, the
// note-select dialog, the patch selector and generic plug-in editors of
// instruments; GUI thread only.
class APianoKeyboard : public Gtk::DrawingArea
{
public:
	APianoKeyboard ();
	~APianoKeyboard ();

	sigc::signal<void, int, int> NoteOn;   /* note, velocity */
	sigc::signal<void, int> NoteOff;       /* note */
	sigc::signal<void> Rest;               /* the rest key was released */
	// the sustain key (or sustain_press/release): true when pressed, false on release
	sigc::signal<void, bool> SustainChanged;
	/* value 0..16383 (centre 8192); the flag is true for the arrow keys (a
	 * glide) and false for F1..F4 (a jump) */
	sigc::signal<void, int, bool> PitchBend;
	// F5..F8: the key velocity asked for
	sigc::signal<void, int> SetVelocity;
	sigc::signal<void, bool> SwitchOctave; /* true: up */

	// greys the keys outside a grand piano's range (notes 21..108) when on
	void set_grand_piano_highlight (bool);
	void set_annotate_layout (bool);
	void set_annotate_octave (bool);
	// one note at a time: a new note ends the one before (with a NoteOff)
	void set_monophonic (bool);
	/* min and max are taken together when 1 <= min <= max <= 127, the key
	 * velocity when 1 <= key <= 127 */
	void set_velocities (int min_vel, int max_vel, int key_vel);
	void set_octave (int);       /* -1..7 */
	void set_octave_range (int); /* 2..11 octaves shown */
	void set_keyboard_layout (PianoKeyBindings::Layout);

	// Show a note as held (or no longer), without emitting anything.
	void set_note_on (int note);
	void set_note_off (int note);

	// While the sustain is held, released keys keep sounding; its release ends
	// them with a NoteOff each. Each emits SustainChanged when the state changes.
	void sustain_press ();
	void sustain_release ();
	/* releases the sustain and every pressed key, a NoteOff for each note
	 * that was sounding */
	void reset ();

	/* what is shown and held, for owners and tests */
	int octave () const { return _octave; }
	int octave_range () const { return _octave_range; }
	int min_note () const { return _min_note; }
	int max_note () const { return _max_note; }
	int min_velocity () const { return _min_velocity; }
	int max_velocity () const { return _max_velocity; }
	int key_velocity () const { return _key_velocity; }
	bool sustain_pressed () const { return _sustain_pressed; }
	// pressed, or released while the sustain holds it
	bool note_sounding (int note) const;
	bool note_pressed (int note) const;
	// greyed: outside the grand piano's range while that highlight is on
	bool note_greyed (int note) const;
	/* a key's rectangle: top edge y = 0; all zero before the first allocation */
	Gdk::Rectangle key_rect (int note) const;
	/* the note under a point, -1 for none */
	int get_note_for_xy (int x, int y) const;
	// min velocity at the key's top edge rising to max at its bottom, kept in
	// 1..127; 0 for note -1
	int get_velocity_for_note_at_y (int note, int y) const;

	static bool is_black (int note);

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	// One key as last drawn: its place and size in pixels and whether it
	// sounds.
	struct PianoKeyState {
		bool pressed = false;
		// ended by the sustain's release, not the key's
		bool sustained = false;
		bool white = false;
		int x = 0;
		int width = 0;
		int height = 0;
	};

	void press_key (int note, int velocity);
	void release_key (int note);
	void stop_unsustained_notes ();
	void stop_sustained_notes ();
	bool handle_fixed_keys (GdkEventKey*);
	static double black_key_left_shift (int note);
	void recompute_dimensions ();
	void draw_note (cairo_t*, int note);
	void annotate_note (cairo_t*, int note);
	void annotate_layout (cairo_t*, int note);
	void queue_note_draw (int note);

	bool _sustain_pressed = false;
	bool _grand_piano_highlight = true;
	bool _layout_labels = false;
	bool _octave_labels = false;
	int _octave = 4;
	int _octave_range = 7;
	int _mouse_note = -1;
	int _min_note = 0;
	int _max_note = 127;
	int _last_key = 0;
	bool _monophonic = false;
	int _min_velocity = 1;
	int _max_velocity = 127;
	int _key_velocity = 100;
	// by note number: state and the geometry of the last allocation (pixels)
	PianoKeyState _notes[128];
	PianoKeyBindings _bindings;
	/* the note that each held computer key started */
	std::map<std::string, int> _pressed_keys;
	PangoFontDescription* _layout_font = nullptr;
	PangoFontDescription* _octave_font = nullptr;
};
