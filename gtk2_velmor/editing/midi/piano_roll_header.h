#pragma once

/* The piano keyboard at the left edge of a note surface: keys lined up with
 * the surface's note rows and following its visible range, note names and
 * octave labels, the key under the pointer highlighted, a held key playing
 * its note on the surface's track (a drag across keys plays each in turn),
 * clicks asking the owner to select notes by pitch, and the scroll-zoom bar
 * (the "scroomer") that shows the visible part of the 128 notes and drags
 * to scroll the range or move its top or bottom edge.
 *
 * PianoRollHeaderBase holds the drawing and the event logic; its host (a
 * canvas item here, a drawing area on a track row) supplies redraws, size,
 * coordinates, grabs, the cursor window and the track. */

#include <array>
#include <memory>
#include <string>
#include <utility>

#include <gdk/gdk.h>
#include <gdkmm/cursor.h>
#include <gdkmm/window.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>
#include <sigc++/sigc++.h>

#include <cairomm/context.h>

#include "zelt/signals.h"

#include "canvas/rectangle.h"

namespace VELMOR {
class MidiTrack;
}

class MidiViewBackground;

// GUI thread only. The notes it plays go to the track as user immediate
// events, which the engine sends in its next cycle.
class PianoRollHeaderBase : public virtual sigc::trackable
{
public:
	// the part of the scroomer under the pointer: its top or bottom edge, its
	// middle (moves the range), or none
	enum ScroomerState {
		ScroomerTop = 0,
		ScroomerBottom = 1,
		ScroomerMove = 2,
		ScroomerNone = 3
	};

	explicit PianoRollHeaderBase (MidiViewBackground&);
	virtual ~PianoRollHeaderBase ();

	// the note names again from the track's instrument, then a new size
	virtual void instrument_info_change ();
	// The host's part: redraws (in the header's own coordinates), its size in
	// pixels, an event's y in header coordinates, grabbing the pointer, the
	// window for the cursor and the track the notes play on.
	virtual void redraw () = 0;
	virtual void redraw (double x, double y, double w, double h) = 0;
	virtual double height () const = 0;
	virtual double width () const = 0;
	virtual double event_y_to_y (double) const = 0;
	virtual void draw_transform (double& x, double& y) const = 0;
	virtual void request_resize () = 0;
	virtual void grab_events () = 0;
	virtual void release_events () = 0;
	virtual Glib::RefPtr<Gdk::Window> cursor_window () = 0;
	virtual std::shared_ptr<VELMOR::MidiTrack> midi_track () = 0;
	// shown in the note tools, unless note names are never shown (or only with
	// instrument names, and there are none)
	virtual bool show_scroomer () const;

	// the layout the names are drawn with, for the host's Pango context
	void alloc_layouts (Glib::RefPtr<Pango::Context>);
	// the surface's visible note range changed: redraw
	void note_range_changed ();
	// the instrument's name of a note (true), or its plain name ("C4", false)
	std::pair<std::string, bool> get_note_name (int note);

	void render (VelmorCanvas::Rect const& self, VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>);
	void render_scroomer (Cairo::RefPtr<Cairo::Context>);

	// Button 1 on the scroomer drags it (a double click switches between the
	// data's range and all notes); on a key it plays the note while held, and
	// with the modifiers a click asks to set, extend or toggle the note
	// selection by that pitch (button 2 too). Release ends the note and drag.
	bool event_handler (GdkEvent*);
	bool button_press_handler (GdkEventButton*);
	bool button_release_handler (GdkEventButton*);
	bool motion_handler (GdkEventMotion*);
	// a scroll the surface does not take moves the range; the highlight follows
	bool scroll_handler (GdkEventScroll*);
	bool enter_handler (GdkEventCrossing*);
	bool leave_handler (GdkEventCrossing*);

	// the key shown under the pointer, 255 for none
	void set_note_highlight (uint8_t note);
	// 255 when none
	uint8_t highlighted_note () const { return _highlighted_note; }
	// the key held with the mouse, 255 for none
	uint8_t clicked_note () const { return _clicked_note; }
	// the note is sounding from the keyboard
	bool note_active (uint8_t n) const { return n < 128 && _active_notes[n]; }
	// the scroomer's width in pixels
	double scroomer_size () const { return _scroomer_size; }
	ScroomerState scroomer_state () const { return _scroomer_state; }
	bool name_lines () const { return _name_lines; }
	double font_size () const { return _font_size; }

	// redraws the keys from lowest to highest (clipped to the visible range)
	void invalidate_note_range (int lowest, int highest);
	void set_cursor (Gdk::Cursor*);
	// note on and off (velocity 100) on the surface's preferred channel
	void send_note_on (uint8_t);
	void send_note_off (uint8_t);
	// ends the held note (a note off) and forgets it
	void reset_clicked_note (uint8_t note, bool invalidate = true);
	// A scroomer drag: the range follows, applied from an idle call.
	void begin_scroomer_drag (double y);
	void end_scroomer_drag ();
	// Applies the range a scroomer drag asked for, when it shows at least 11
	// notes and they are not taller than the maximum note height.
	bool idle_apply_range ();

	// a click on a key: the notes of that pitch become the selection, join it,
	// flip in it, or extend it to that pitch
	sigc::signal<void, uint8_t> SetNoteSelection;
	sigc::signal<void, uint8_t> AddNoteSelection;
	sigc::signal<void, uint8_t> ToggleNoteSelection;
	sigc::signal<void, uint8_t> ExtendNoteSelection;

protected:
	void schedule_idle ();
	// the note at header y
	uint8_t note_at (double y) const;

	// the note surface the keys line up with
	MidiViewBackground& _view;
	Gtk::Adjustment& _adj;
	uint8_t _event[3];
	Glib::RefPtr<Pango::Layout> _layout;
	Pango::FontDescription _font_descript;
	// the notes sounding from the keyboard, by note number
	std::array<bool, 128> _active_notes;
	/* where the sounding notes went, so that the keyboard can end them when
	 * it goes while a key is held (the view may be gone by then) */
	std::weak_ptr<VELMOR::MidiTrack> _sounding_track;
	std::array<uint8_t, 128> _sounding_channel;
	uint8_t _highlighted_note;
	uint8_t _clicked_note;
	bool _dragging;
	double _scroomer_size;
	bool _scroomer_drag;
	double _last_y;
	double _drag_value;
	ScroomerState _scroomer_state;
	ScroomerState _scroomer_button_state;
	bool _name_lines;
	bool _scroomer_hover;
	// each note's name, and whether the instrument gave it
	std::array<std::pair<std::string, bool>, 128> _note_names;
	bool _have_instrument_names;
	// the range a scroomer drag asks for, applied from an idle call
	double _pending_lower;
	double _pending_upper;
	sigc::connection _idle_connection;
	sigc::connection _range_connection;
	sigc::connection _mouse_mode_connection;
	double _font_size;
	Gdk::CursorType _cursor_type;
};

namespace VelmorCanvas {

/* The keyboard as a canvas item (the piano roll of a clip editor). */
// Made and owned by the clip editor's piano roll, as a child of its
// non-scrolling group.
class PianoRollHeader : public Rectangle, public PianoRollHeaderBase
{
public:
	PianoRollHeader (Item* parent, MidiViewBackground&);
	~PianoRollHeader () override;

	// a new width for the scroomer's showing
	void resize ();
	void size_request (double& width, double& height) const override;
	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	bool item_event (GdkEvent*);
	// the scroomer stays shown whatever the tool
	void set_force_show_scroomer (bool);
	bool show_scroomer () const override;

	void redraw () override;
	void redraw (double x, double y, double w, double h) override;
	double height () const override;
	double width () const override;
	double event_y_to_y (double) const override;
	void draw_transform (double& x, double& y) const override;
	void request_resize () override;
	void grab_events () override;
	void release_events () override;
	Glib::RefPtr<Gdk::Window> cursor_window () override;
	std::shared_ptr<VELMOR::MidiTrack> midi_track () override;

private:
	ZELT::ScopedConnection _size_connection;
	bool _force_show_scroomer;
};

} // namespace VelmorCanvas

/* The keyboard as a widget beside a MIDI track's lane. */
// Made by a MIDI track's row (MidiTimeAxisView), which packs and owns it.
class PianoRollHeaderWidget : public Gtk::DrawingArea, public PianoRollHeaderBase
{
public:
	explicit PianoRollHeaderWidget (MidiViewBackground&);

	/* the instrument's note names again, then the track tells the editor
	 * to lay its rows out again ("visible_tracks") */
	void instrument_info_change () override;
	void redraw () override;
	void redraw (double x, double y, double w, double h) override;
	double height () const override;
	double width () const override;
	double event_y_to_y (double y) const override { return y; }
	void draw_transform (double&, double&) const override {}
	void request_resize () override;
	void grab_events () override;
	void release_events () override;
	Glib::RefPtr<Gdk::Window> cursor_window () override;
	std::shared_ptr<VELMOR::MidiTrack> midi_track () override;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	void on_size_request (Gtk::Requisition*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	ZELT::ScopedConnection _size_connection;
};
