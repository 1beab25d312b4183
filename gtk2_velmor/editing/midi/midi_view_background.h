#pragma once

/* The vertical note axis of every surface that shows MIDI notes (a MIDI
 * track's lane, a piano roll): the visible note range (lowest and highest
 * note shown, inclusive), the range of the notes actually present, the
 * note rows drawn as the keys of a keyboard, and the mapping between note
 * numbers and y (the highest visible note's row at the top). Every rule of
 * the geometry here is what notes, ghost notes, drags and the keyboard
 * header rely on to line up. */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <gtkmm/adjustment.h>
#include <sigc++/sigc++.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/music/musical_key.h"
#include "velmor/util/types.h"

namespace Gtk {
class CheckMenuItem;
class Menu;
}

namespace VELMOR {
class InstrumentInfo;
class MidiTrack;
class Region;
}

namespace VelmorCanvas {
class Item;
class RectSet;
}

class EditingContext;

class MidiViewBackground : public virtual sigc::trackable
{
public:
	enum VisibleNoteRange {
		FullNoteRange = 0,
		DataNoteRange = 1,
		CustomNoteRange = 2
	};

	MidiViewBackground (VelmorCanvas::Item* parent, EditingContext&);
	virtual ~MidiViewBackground ();

	/* the surface's own size */
	virtual int contents_height () const = 0;
	virtual double height () const = 0;

	virtual std::shared_ptr<VELMOR::MidiTrack> midi_track () const = 0;
	virtual double y_position () const { return 0; }
	virtual uint8_t get_preferred_midi_channel () const = 0;
	virtual void set_note_highlight (uint8_t) = 0;
	virtual void record_layer_check (std::shared_ptr<VELMOR::Region>, VELMOR::samplepos_t) = 0;
	virtual void set_size (int /*width*/, int /*height*/) {}
	virtual VELMOR::InstrumentInfo* instrument_info () const = 0;
	virtual void color_handler ();
	virtual void parameter_changed (std::string const& key);
	virtual void update_contents_height ();
	virtual void apply_note_range_to_children () = 0;
	virtual bool updates_suspended () const { return false; }

	uint8_t lowest_visible_note () const { return _lowest_visible_note; }
	uint8_t highest_visible_note () const { return _highest_visible_note; }
	uint8_t data_lowest_note () const { return _data_lowest_note; }
	uint8_t data_highest_note () const { return _data_highest_note; }
	VisibleNoteRange visible_range_style () const { return _visible_range_style; }
	VELMOR::NoteMode note_mode () const { return _note_mode; }
	VELMOR::ColorMode color_mode () const { return _color_mode; }
	Gtk::Adjustment& note_range_adjustment () { return _note_range_adjustment; }
	EditingContext& editing_context () const { return _editing_context; }
	VelmorCanvas::RectSet* note_lines () const { return _note_lines; }

	double note_height () const;
	int note_to_y (uint8_t note) const;
	uint8_t y_to_note (int y) const;
	bool note_visible (uint8_t note) const { return note >= _lowest_visible_note && note <= _highest_visible_note; }

	bool apply_note_range (uint8_t lowest, uint8_t highest, bool to_children);
	bool maybe_apply_note_range (uint8_t lowest, uint8_t highest, bool to_children);
	void maybe_extend_note_range (uint8_t note);
	bool update_data_note_range (uint8_t lowest, uint8_t highest);
	void set_note_visibility_range_style (VisibleNoteRange);
	void set_note_mode (VELMOR::NoteMode);
	void set_color_mode (VELMOR::ColorMode m) { _color_mode = m; }

	bool scroll (GdkEventScroll*);

	/* one entry per rectangle of the note lines, in the order added: note
	 * number, top and height */
	void get_note_positions (std::vector<int>& numbers, std::vector<double>& tops, std::vector<double>& heights) const;

	void setup_note_lines ();

	/* a new menu (the caller owns it) of the track's key-enforcement policy */
	Gtk::Menu* build_key_enforcement_menu ();
	void toggle_key_enforcement_policy (VELMOR::KeyEnforcementPolicy, Gtk::CheckMenuItem*);

	void connect_property_changes ();
	void disconnect_property_changes ();

	sigc::signal<void> NoteModeChanged;
	sigc::signal<void> VisibleRangeChanged;
	ZELT::Signal<void ()> SizeChanged;

protected:
	void property_change (ZELT::PropertyChange const&);
	void note_range_adjustment_changed ();

	EditingContext& _editing_context;
	Gtk::Adjustment _note_range_adjustment;
	bool _data_range_changed;
	double _last_range_top;
	uint8_t _lowest_visible_note;
	uint8_t _highest_visible_note;
	uint8_t _data_lowest_note;
	uint8_t _data_highest_note;
	VelmorCanvas::RectSet* _note_lines;
	VELMOR::NoteMode _note_mode;
	VELMOR::ColorMode _color_mode;
	VisibleNoteRange _visible_range_style;
	bool _range_applied;
	ZELT::ScopedConnection _property_connection;
	sigc::connection _colors_connection;
	sigc::connection _parameter_connection;
};
