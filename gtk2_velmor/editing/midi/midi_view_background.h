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

// Derived by MidiStreamView (a track's lane) and the clip editor's piano roll
// background, which the lane's or editor's owner holds. GUI thread only.
class MidiViewBackground : public virtual sigc::trackable
{
public:
	// the visible range: all 128 notes, the notes present in the data, or one
	// the user chose
	enum VisibleNoteRange {
		FullNoteRange = 0,
		DataNoteRange = 1,
		CustomNoteRange = 2
	};

	// the note lines go in `parent`; grid and zoom come from the context
	MidiViewBackground (VelmorCanvas::Item* parent, EditingContext&);
	virtual ~MidiViewBackground ();

	/* the surface's own size */
	// in pixels
	virtual int contents_height () const = 0;
	virtual double height () const = 0;

	// The surface's part: its track, the channel new notes use, the keyboard's
	// highlight, stacking a recording's layers, the instrument's note names and
	// passing a new range on to the note views.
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
	// value: the lowest visible note, page size: the range; scrolling it moves
	// the range
	Gtk::Adjustment& note_range_adjustment () { return _note_range_adjustment; }
	EditingContext& editing_context () const { return _editing_context; }
	VelmorCanvas::RectSet* note_lines () const { return _note_lines; }

	// a row's height in pixels: the contents' height over the visible notes
	// (rounded when that leaves at most a quarter row over)
	double note_height () const;
	// the top of a note's row; the highest visible note's row is at y 0
	int note_to_y (uint8_t note) const;
	// the note whose row holds y, kept within the visible range
	uint8_t y_to_note (int y) const;
	bool note_visible (uint8_t note) const { return note >= _lowest_visible_note && note <= _highest_visible_note; }

	// Shows lowest..highest: widened to at least 12 notes and until no row is
	// taller than the maximum note height; the range style follows. Emits
	// VisibleRangeChanged (and with to_children tells the note views) when the
	// range changed; false when nothing changed or there is no height yet.
	bool apply_note_range (uint8_t lowest, uint8_t highest, bool to_children);
	// the same, unless the range shown already holds lowest..highest
	bool maybe_apply_note_range (uint8_t lowest, uint8_t highest, bool to_children);
	// widens the range to show `note` (once a range was applied)
	void maybe_extend_note_range (uint8_t note);
	// the notes present; true when they changed (nothing is redrawn)
	bool update_data_note_range (uint8_t lowest, uint8_t highest);
	// Full and data apply their range; custom keeps the present one.
	void set_note_visibility_range_style (VisibleNoteRange);
	// emits NoteModeChanged on a change
	void set_note_mode (VELMOR::NoteMode);
	void set_color_mode (VELMOR::ColorMode m) { _color_mode = m; }

	// Up and down move the range by a note; with the secondary modifier they
	// narrow (to 12 notes) or widen it, with primary and secondary they move its
	// top or bottom edge. False for other directions.
	bool scroll (GdkEventScroll*);

	/* one entry per rectangle of the note lines, in the order added: note
	 * number, top and height */
	void get_note_positions (std::vector<int>& numbers, std::vector<double>& tops, std::vector<double>& heights) const;

	// the rows again as keyboard keys (white, black, off the track's key when it
	// shows its scale); none below 128 pixels of height
	void setup_note_lines ();

	/* a new menu (the caller owns it) of the track's key-enforcement policy */
	Gtk::Menu* build_key_enforcement_menu ();
	// a radio item sets the snapping part of the policy, a check item flips its
	// bit
	void toggle_key_enforcement_policy (VELMOR::KeyEnforcementPolicy, Gtk::CheckMenuItem*);

	// follows the track's key and scale settings for the note rows
	void connect_property_changes ();
	void disconnect_property_changes ();

	// the note mode changed
	sigc::signal<void> NoteModeChanged;
	// the visible note range changed
	sigc::signal<void> VisibleRangeChanged;
	ZELT::Signal<void ()> SizeChanged;

protected:
	void property_change (ZELT::PropertyChange const&);
	void note_range_adjustment_changed ();

	EditingContext& _editing_context;
	Gtk::Adjustment _note_range_adjustment;
	// set by the lane when the notes present changed while it displays regions
	bool _data_range_changed;
	double _last_range_top;
	// inclusive, 0..127
	uint8_t _lowest_visible_note;
	uint8_t _highest_visible_note;
	uint8_t _data_lowest_note;
	uint8_t _data_highest_note;
	VelmorCanvas::RectSet* _note_lines;
	VELMOR::NoteMode _note_mode;
	VELMOR::ColorMode _color_mode;
	VisibleNoteRange _visible_range_style;
	// a range was applied at least once (until then maybe_apply_note_range always
	// applies and maybe_extend_note_range does nothing)
	bool _range_applied;
	ZELT::ScopedConnection _property_connection;
	sigc::connection _colors_connection;
	sigc::connection _parameter_connection;
};
