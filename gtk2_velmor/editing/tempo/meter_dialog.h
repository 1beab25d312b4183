#pragma once

/* Edits a time signature: beats per bar, the note value of a beat, the bar
 * it starts on and its lock style. Beats per bar outside 1 to 128 are not
 * offered. */

#include <map>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include "temporal/tempo_map.h"

#include "windows/velmor_dialog.h"

/* Run modally by the editor's "add time signature" and a time-signature
 * marker's edit; it reads the map it is given and changes nothing in it. */
class MeterDialog : public VelmorDialog
{
public:
	MeterDialog (Temporal::TempoMap::SharedPtr const&, Temporal::timepos_t const& pos, std::string const& action);
	MeterDialog (Temporal::TempoMap::SharedPtr const&, Temporal::MeterPoint const&, std::string const& action);

	/* The most beats a bar can hold. */
	static constexpr double max_bpb = 128.0;

	/* the beats per bar typed; 0 when they are no number */
	double get_bpb () const;
	int get_note_type () const;
	Temporal::TimeDomain get_lock_style () const;
	/* the bar entered, at its first beat */
	bool get_bbt_time (Temporal::BBT_Time&) const;
	/* A bar and beats per bar that make a time signature. */
	bool is_user_input_valid () const;

	void set_bpb (double);
	void set_note_type (int);
	void set_bar (int32_t);

	/* What the user meets (for tests). */
	Gtk::Entry& bpb_entry () { return _bpb_entry; }
	Gtk::Entry& bar_entry () { return _when_bar_entry; }
	bool shows_position () const { return _position_rows; }
	bool apply_sensitive () const { return _apply && _apply->get_sensitive (); }

private:
	std::map<std::string, int> _note_types;
	std::map<std::string, Temporal::TimeDomain> _lock_styles;
	Gtk::Entry _bpb_entry;
	Gtk::ComboBoxText _note_type;
	Gtk::ComboBoxText _lock_style;
	Gtk::Entry _when_bar_entry;
	Gtk::Button* _apply;
	bool _position_rows;

	void init (Temporal::BBT_Time const& when, double bpb, double note_type, bool initial, bool music_time_point, Temporal::TimeDomain style);
	void check_input ();
	bool entry_key_press (GdkEventKey*);
	bool entry_key_release (GdkEventKey*);
	void note_type_change ();
	void lock_style_change ();
};
