#pragma once

/* Edits a time signature: beats per bar, the note value of a beat and the
 * bar it starts on. */

#include <gtkmm/comboboxtext.h>
#include <gtkmm/spinbutton.h>

#include "temporal/tempo_map.h"

#include "config/velmor_dialog.h"

class MeterDialog : public VelmorDialog
{
public:
	MeterDialog (Temporal::TempoMap::SharedPtr const&, Temporal::timepos_t const& pos, std::string const& action);
	MeterDialog (Temporal::TempoMap::SharedPtr const&, Temporal::MeterPoint const&, std::string const& action);

	double get_bpb () const;
	int get_note_type () const;
	/* the bar entered, at its first beat */
	bool get_bbt_time (Temporal::BBT_Time&) const;

	void set_bpb (double);
	void set_note_type (int);
	void set_bar (int32_t);

private:
	Gtk::SpinButton _bpb;
	Gtk::ComboBoxText _note_type;
	Gtk::SpinButton _bar;

	void init (int32_t bar, double bpb, int note_type, std::string const& action, bool movable);
};
