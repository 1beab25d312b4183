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

class NoteBase : public sigc::trackable
{
public:
	typedef Noktal::Note<Temporal::Beats> NoteType;

	NoteBase (MidiView&, bool with_events, std::shared_ptr<NoteType> const&);
	virtual ~NoteBase ();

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
	virtual double visual_velocity () const = 0;
	virtual bool big_enough_to_trim () const { return (x1 () - x0 ()) > 10; }

	void set_item (VelmorCanvas::Item*);
	VelmorCanvas::Item* item () const { return _item; }
	MidiView& midi_view () const { return _view; }
	std::shared_ptr<NoteType> const& note () const { return _note; }

	bool selected () const { return _flags & 1; }
	bool selection_hidden () const { return _flags & 2; }
	void set_selected (bool);
	void set_hide_selection (bool);
	void on_channel_selection_change (uint16_t mask);

	void show_velocity ();
	void hide_velocity ();
	bool velocity_shown () const { return _text != nullptr; }

	void invalidate () { _valid = false; }
	void validate () { _valid = true; }
	bool valid () const { return _valid; }

	float mouse_x_fraction () const { return _mouse_x_fraction; }
	float mouse_y_fraction () const { return _mouse_y_fraction; }
	bool mouse_near_start () const;
	bool mouse_near_end () const;
	bool mouse_near_ends () const;

	/* this note's fill by the rules below, for its view's colour mode,
	 * track colour and its own channel */
	uint32_t base_color () const;

	static uint32_t base_color (int note, int velocity, VELMOR::ColorMode, uint32_t track_color, int channel, bool selected);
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
	static std::string pitch_colors_to_string ();
	static void pitch_colors_from_string (std::string const&);

	static const uint32_t midi_channel_colors[16];
	static std::vector<uint32_t> pitch_colors;

protected:
	bool event_handler (GdkEvent*);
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
	static uint32_t velocity_color_table[128];
};
