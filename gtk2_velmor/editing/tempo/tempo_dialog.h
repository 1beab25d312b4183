#pragma once

/* Edits a tempo: its speed at the start and at the end (a ramp), the note
 * value it counts, and where it starts as bar, beat and tick. */

#include <gtkmm/comboboxtext.h>
#include <gtkmm/spinbutton.h>

#include "temporal/tempo_map.h"

#include "config/velmor_dialog.h"

class TempoDialog : public VelmorDialog
{
public:
	/* a new tempo at a position */
	TempoDialog (Temporal::TempoMap::SharedPtr const&, Temporal::timepos_t const& pos, std::string const& action);
	/* an existing tempo */
	TempoDialog (Temporal::TempoMap::SharedPtr const&, Temporal::TempoPoint const&, std::string const& action);

	double get_bpm () const;
	double get_end_bpm () const;
	int get_note_type () const;
	bool get_ramped () const;
	/* the bar, beat and tick entered; false when they do not make a position */
	bool get_bbt_time (Temporal::BBT_Time&) const;

	void set_bpm (double);
	void set_end_bpm (double);
	void set_note_type (int);
	void set_ramped (bool);
	void set_bbt_time (Temporal::BBT_Time const&);

private:
	Gtk::SpinButton _bpm;
	Gtk::SpinButton _end_bpm;
	Gtk::ComboBoxText _note_type;
	Gtk::ComboBoxText _type;
	Gtk::SpinButton _bars;
	Gtk::SpinButton _beats;
	Gtk::SpinButton _ticks;

	void init (Temporal::BBT_Time const&, double bpm, double end_bpm, int note_type, bool ramped, std::string const& action, bool movable);
};
