#pragma once

/* The chord tool of MIDI editing: the chords of the editing context's chord
 * name list as buttons in three tables (triads, tetrads, extended chords),
 * inversion and drop-voicing buttons for the selected chord, "Arpeggiate",
 * the name of the chord the selected notes form, and the chord that note
 * drawing adds. The box edits no notes itself: every chord operation leaves
 * as a signal that its owner applies to the selected notes. GUI thread. */

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>
#include <sigc++/signal.h>

#include "zelt/signals.h"

#include "velmor/music/chord_provider.h"
#include "velmor/music/musical_mode.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

class EditingContext;

/* Two buttons joined into one control: a main part and a side part. */
class DoubleButton : public Gtk::HBox
{
public:
	/* both buttons must be managed; the box then owns them */
	DoubleButton (VelmorWidgets::VelmorButton& main, VelmorWidgets::VelmorButton& side);
};

/* Part of the MIDI tools panel ("Chord Editing"), managed by it; the editor
 * or the piano roll applies its signals. */
class ChordBox : public Gtk::VBox, public VELMOR::ChordProvider
{
public:
	explicit ChordBox (EditingContext&);
	~ChordBox () override;

	/* the chord's intervals from its root (0 included): replace the
	 * selected chord with it */
	sigc::signal<void, std::vector<int> const&> ReplaceChord;
	/* true: invert upwards */
	sigc::signal<void, bool> InvertChord;
	/* chord-tone indices (0 the lowest) to move down an octave */
	sigc::signal<void, std::vector<int> const&> DropChord;

	void set_tuning (VELMOR::TuningSystem);
	/* packs another widget in place of the twelve-tone box */
	void pack (Gtk::Widget&);
	/* the name of the chord of the selected notes (empty for none) */
	void show_chord (std::string const&);
	std::string shown_chord () const { return _chord_label.get_text (); }

	/* The chord to draw on `root`: appends root + each interval of the
	 * editing context's draw chord, sets `arpeggiate` from the box, true;
	 * false when no chord is chosen or its name is unknown. */
	bool get_midi_chord (int root, std::vector<int>& notes, bool& arpeggiate) const override;

	void tet12_replace_chord (std::string const& short_name);
	void tet12_invert_chord (bool up);
	void tet12_drop_chord (std::vector<int> const& indices);

	/* the tables, for the owner's layout and for tests */
	Gtk::Table& triads_table () { return _triads; }
	Gtk::Table& tetrads_table () { return _tetrads; }
	Gtk::Table& extended_table () { return _extended; }
	Gtk::CheckButton& arpeggiate_button () { return _arpeggiate; }
	/* where the chord of the selected notes is named, in the big bold font */
	Gtk::Label& chord_label () { return _chord_label; }
	/* the five operation buttons in the order Move Up, Move Down, Drop 2,
	 * Drop 3, Drop 2 + 4 */
	std::vector<VelmorWidgets::VelmorButton*> const& operation_buttons () const { return _operation_buttons; }

	/* a chord entry's two parts */
	struct Entry {
		size_t index;
		VelmorWidgets::VelmorButton* chord;
		VelmorWidgets::VelmorButton* draw;
	};
	std::vector<Entry> const& entries () const { return _entries; }

	bool radio_velmor_button_hack (GdkEventButton*, VelmorWidgets::VelmorButton*);

private:
	EditingContext& _editing_context;
	VelmorWidgets::VelmorDropdown _tuning_dropdown;
	Gtk::Label _chord_label;
	Gtk::Table _triads;
	Gtk::Table _tetrads;
	Gtk::Table _extended;
	Gtk::Table _inversions;
	Gtk::Table _drops;
	Gtk::CheckButton _arpeggiate;
	Gtk::Label _triads_label;
	Gtk::Label _tetrads_label;
	Gtk::Label _extended_label;
	Gtk::Label _inversions_label;
	Gtk::Label _drops_label;
	Gtk::VBox _tet12_box;
	VELMOR::TuningSystem _tuning;
	ZELT::ScopedConnection _chords_changed_connection;
	std::vector<VelmorWidgets::VelmorButton*> _operation_buttons;
	std::vector<Entry> _entries;

	void build_twelvetone ();
	void refill_tables ();
	void fill_table (Gtk::Table&, std::vector<std::string> const& names, int size_class);
	/* a context click or double click on a chord entry: the chord dialog
	 * for chords of its size, to rename the entry or add a chord */
	bool tet12_edit_chord (GdkEventButton*, size_t index, int size_class);
};
