#pragma once

/* What every drawn note of a note view shares (sustained notes and
 * percussive hits): its view and model note, the selection flags, the fill
 * and outline colour rules, the velocity label, where the pointer is inside
 * it (for trimming its start or end) and the routing of its canvas events
 * to the view and the editing context. */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <sigc++/sigc++.h>

#include "noktal/note.h"
#include "temporal/beats.h"

#include "zedor2ezu/colors.h"

#include "velmor/util/types.h"

namespace VelmorCanvas {
class Item;
class Text;
}

class MidiView;

// Made by its MidiView (a Note or a Hit) as a child of the view's note group
// and deleted by the view; it tells the view when it goes. GUI thread only.
class NoteBase : public sigc::trackable
{
public:
	typedef Noktal::Note<Temporal::Beats> NoteType;

	// with_events: the item passes its canvas events to the view
	NoteBase (MidiView&, bool with_events, std::shared_ptr<NoteType> const&);
	virtual ~NoteBase ();

	// The drawn shape's part: showing, moving by pixels, colours (RGBA), event
	// handling and its corners in the view's coordinates.
	virtual void show () = 0;
	virtual void hide () = 0;
	virtual void move_event (double dx, double dy) = 0;
	virtual void set_outline_color (uint32_t) = 0;
	virtual void set_fill_color (uint32_t) = 0;
	virtual void set_ignore_events (bool) = 0;
	virtual double x0 () const = 0;
	virtual double y0 () const = 0;
	virtual double x1 () const = 0;
	virtual double y1 () const = 0;
	virtual void set_velocity (double) {}
	// the velocity the shape shows, 0..1
	virtual double visual_velocity () const = 0;
	// wider than 10 pixels
	virtual bool big_enough_to_trim () const { return (x1 () - x0 ()) > 10; }

	// the canvas item that draws the note (it carries the note as "notebase")
	void set_item (VelmorCanvas::Item*);
	VelmorCanvas::Item* item () const { return _item; }
	MidiView& midi_view () const { return _view; }
	std::shared_ptr<NoteType> const& note () const { return _note; }

	// bit 1: selected, bit 2: the selection is not drawn
	bool selected () const { return _flags & 1; }
	bool selection_hidden () const { return _flags & 2; }
	// fill and outline by the colour rules; the selected outline unless the
	// selection is hidden
	void set_selected (bool);
	void set_hide_selection (bool);
	// notes of a channel outside the mask are drawn in the inactive colour
	void on_channel_selection_change (uint16_t mask);

	// the velocity as text over the note (made on first use)
	void show_velocity ();
	void hide_velocity ();
	bool velocity_shown () const { return _text != nullptr; }

	// A display pass marks every note invalid; the notes still in the model are
	// validated again, the rest deleted.
	void invalidate () { _valid = false; }
	void validate () { _valid = true; }
	bool valid () const { return _valid; }

	// where the pointer was in the note, 0..1 across and down; -1 outside
	float mouse_x_fraction () const { return _mouse_x_fraction; }
	float mouse_y_fraction () const { return _mouse_y_fraction; }
	// within the first or last few pixels (at most 8, at most half the width
	// less one)
	bool mouse_near_start () const;
	bool mouse_near_end () const;
	bool mouse_near_ends () const;

	/* this note's fill by the rules below, for its view's colour mode,
	 * track colour and its own channel */
	uint32_t base_color () const;

	// Channel colours and track colour: that colour blended towards the
	// selected colour, opacity by velocity; pitch colours: the colour of the
	// pitch class; else the meter colour of the velocity.
	static uint32_t base_color (int note, int velocity, VELMOR::ColorMode, uint32_t track_color, int channel, bool selected);
	// the velocity meter's colour (cached per velocity)
	static uint32_t meter_style_fill_color (uint8_t velocity, bool selected);
	/* a fill's outline when the note is not drawn as selected: the colour
	 * at half strength, half-way to opaque */
	static uint32_t calculate_outline (uint32_t fill);
	static uint32_t selected_outline () { return _selected_col; }

	/* the theme's note colours again (the velocity cache emptied) */
	static void set_colors ();
	/* the pitch colours into (and out of) the engine's instant state */
	static void save_colors ();
	static void load_colors ();
	// the pitch colours as "c1:c2:...:" (decimal RGBA)
	static std::string pitch_colors_to_string ();
	static void pitch_colors_from_string (std::string const&);

	// a colour per MIDI channel (RGBA)
	static const uint32_t midi_channel_colors[16];
	static std::vector<uint32_t> pitch_colors;

protected:
	// Only in the note tools (and, stacked, only on the top layer): entering and
	// leaving tell the view, then every event goes to the editing context's
	// canvas_note_event.
	bool event_handler (GdkEvent*);
	// the fractions from the event's position; off the note they are -1
	void set_mouse_fractions (GdkEvent*);

	MidiView& _view;
	VelmorCanvas::Item* _item;
	VelmorCanvas::Text* _text;
	std::shared_ptr<NoteType> _note;
	bool _with_events;
	int _flags;
	bool _valid;
	float _mouse_x_fraction;
	float _mouse_y_fraction;

	static bool _color_init;
	static uint32_t _selected_col;
	static Zedor2ezu::SVAModifier color_modifier;
	// the meter colours by velocity, 0 until worked out
	static uint32_t velocity_color_table[128];
};
