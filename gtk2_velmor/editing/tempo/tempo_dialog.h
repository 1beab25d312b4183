#pragma once

/* Edits a tempo: its speed at the start and at the end (a ramp), the note
 * value it counts, where it starts as bar and beat and its lock style. The
 * speed can also be tapped: with the mouse or a key on "Tap tempo", or with
 * notes and pedal presses from a MIDI input chosen in the dialog, read
 * through a port of the dialog's own ("Tap Tempo"). */

#include <map>
#include <memory>
#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>

#include "zelt/signals.h"
#include "temporal/tempo_map.h"

#include "windows/velmor_dialog.h"

namespace MIDI {
class Parser;
}
namespace VELMOR {
class MidiPort;
}

// Made on the stack by the editor's tempo edits and run modally; the caller
// reads the values and changes the tempo map (this dialog changes nothing).
// GUI thread, but for the MIDI taps: the tap port's data is parsed in the
// engine's process thread and handed over through MidiTap.
class TempoDialog : public VelmorDialog
{
public:
	/* a new tempo at a position */
	TempoDialog (Temporal::TempoMap::SharedPtr const&, Temporal::timepos_t const& pos, std::string const& action);
	/* an existing tempo */
	TempoDialog (Temporal::TempoMap::SharedPtr const&, Temporal::TempoPoint const&, std::string const& action);
	~TempoDialog () override;

	/* The lowest and highest tempo the fields hold. */
	static constexpr double min_bpm = 1.0;
	static constexpr double max_bpm = 999.9;

	// the start and end speed in beats per minute; the end is the start's for a
	// constant tempo
	double get_bpm () const;
	double get_end_bpm () const;
	// the note value of a beat (4: quarters); 4 when the choice is unknown
	int get_note_type () const;
	Temporal::Tempo::Type get_tempo_type () const;
	bool get_ramped () const { return get_tempo_type () == Temporal::Tempo::Ramped; }
	// audio or beat time; beats when the choice is unknown
	Temporal::TimeDomain get_lock_style () const;
	/* the bar and beat entered (ticks: those set with set_bbt_time, else
	 * 0); false when they do not make a position */
	bool get_bbt_time (Temporal::BBT_Time&) const;
	/* A position that can be read and tempo texts that are tempos. */
	bool is_user_input_valid () const;

	// set the fields (used by the constructors and by tests)
	void set_bpm (double);
	void set_end_bpm (double);
	void set_note_type (int);
	void set_ramped (bool);
	void set_bbt_time (Temporal::BBT_Time const&);

	/* One tap, at a time in microseconds of a steady clock. */
	// A tap close enough to the running period (5/6 to 1.2 of it, 0.06 to 60 s)
	// extends the run and sets the tempo from the least-squares period; any
	// other starts a new run.
	void tap_tempo (int64_t usecs);
	/* Whether a MIDI message taps: a note-on above velocity 0, or a press
	 * of a sustain, sostenuto or soft pedal (controller 64, 66, 67 at 64
	 * or more). */
	static bool is_midi_tap (uint8_t const* bytes, size_t n);

	/* What the user meets (for tests). */
	Gtk::SpinButton& tempo_field () { return _bpm_spinner; }
	Gtk::SpinButton& end_tempo_field () { return _end_bpm_spinner; }
	Gtk::Entry& bar_entry () { return _when_bar_entry; }
	Gtk::Entry& beat_entry () { return _when_beat_entry; }
	Gtk::Button& tap_button () { return _tap_tempo_button; }
	Gtk::ComboBox& tap_source_selector () { return _tap_source_selector; }
	Gtk::ComboBoxText& lock_style_selector () { return _lock_style; }
	Gtk::ComboBoxText& tempo_type_selector () { return _tempo_type; }
	bool shows_position () const { return _position_rows; }
	/* the tap source shown ("Manual Tap" or an input's name) */
	std::string tap_source () const;
	bool shows_pulse () const { return _pulse_row; }
	bool apply_sensitive () const { return _apply && _apply->get_sensitive (); }
	/* The dialog's MIDI input; none when the engine gave none. */
	std::shared_ptr<VELMOR::MidiPort> tap_port () const { return _tap_port; }

protected:
	// the focus to the tap button (with the "prefer tap tempo" option) or to the
	// tempo field
	void on_show () override;

private:
	/* The MIDI inputs offered as tap sources: the name shown and the port's name. */
	struct MidiPortCols : public Gtk::TreeModel::ColumnRecord {
		MidiPortCols () { add (pretty_name); add (port_name); }
		Gtk::TreeModelColumn<std::string> pretty_name;
		Gtk::TreeModelColumn<std::string> port_name;
	};

	// the choices' texts to their values
	std::map<std::string, int> _note_types;
	std::map<std::string, Temporal::Tempo::Type> _tempo_types;
	std::map<std::string, Temporal::TimeDomain> _lock_styles;

	/* the taps of one run, as running sums for the least-squares period */
	bool _tapped;
	double _sum_x, _sum_xx, _sum_xy, _sum_y;
	double _tap_count;
	double _last_y;
	int64_t _first_t;

	// the tempo map asked about, and the tempo edited (nullptr for a new one)
	Temporal::TempoMap::SharedPtr _map;
	Temporal::TempoPoint const* _section;
	// the ticks of the position, kept as they were
	int64_t _ticks;
	bool _pulse_row;
	bool _position_rows;

	Gtk::ComboBoxText _pulse_selector;
	Gtk::Adjustment _bpm_adjustment;
	Gtk::SpinButton _bpm_spinner;
	Gtk::Adjustment _end_bpm_adjustment;
	Gtk::SpinButton _end_bpm_spinner;
	Gtk::Label _end_bpm_label;
	Gtk::Entry _when_bar_entry;
	Gtk::Entry _when_beat_entry;
	Gtk::Label _when_bar_label;
	Gtk::Label _when_beat_label;
	Gtk::Label _pulse_selector_label;
	Gtk::Label _tap_source_label;
	Gtk::Button _tap_tempo_button;
	Gtk::ComboBoxText _tempo_type;
	Gtk::ComboBoxText _lock_style;
	Gtk::ComboBox _tap_source_selector;
	MidiPortCols _midi_port_cols;
	Glib::RefPtr<Gtk::ListStore> _midi_port_list;
	Gtk::Button* _apply;

	// a MIDI tap, emitted in the process thread, handled in the GUI thread
	ZELT::Signal<void (int64_t)> MidiTap;
	std::shared_ptr<MIDI::Parser> _parser;
	std::shared_ptr<VELMOR::MidiPort> _tap_port;
	ZELT::ScopedConnection _parser_connection;
	ZELT::ScopedConnection _port_connection;
	ZELT::ScopedConnection _tap_connection;
	sigc::connection _port_changed_connection;

	// fills and lays out the fields; `initial`: the first tempo of the map
	// (no position rows)
	void init (Temporal::BBT_Time const& when, double bpm, double end_bpm, double note_type, Temporal::Tempo::Type, bool initial,
	           Temporal::TimeDomain style);
	// Apply only for a readable position and tempo texts within min..max
	void check_input ();
	// the typed text, not the clamped value
	bool tempo_text_valid (Gtk::SpinButton const&) const;
	void bpm_changed ();
	bool bpm_button_press (GdkEventButton*);
	bool bpm_button_release (GdkEventButton*);
	bool entry_key_release (GdkEventKey*);
	void pulse_change ();
	void tempo_type_change ();
	void lock_style_change ();
	bool tap_tempo_button_press (GdkEventButton*);
	bool tap_tempo_key_press (GdkEventKey*);
	// leaving the tap button ends a run of taps
	bool tap_tempo_focus_out (GdkEventFocus*);
	// connects the tap port to the chosen input; while connected, the tap
	// button and the tempo field are off (MIDI sets the tempo)
	void port_changed ();
	void ports_changed ();
	// process thread: a tapping message becomes MidiTap (time in microseconds
	// of the engine's clock)
	void midi_event (uint8_t const*, size_t, int64_t);
	// the end tempo's field shows only for a ramped tempo
	void show_end_tempo ();
};
