#pragma once

/* Asks for the bar, beat and name of a music-time point: a new one at a
 * clicked time, or an existing one. It only collects the values; the
 * editor changes the tempo map. */

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "temporal/tempo_map.h"

#include "windows/velmor_dialog.h"

/* Run modally by the editor's "add BBT marker" and a BBT marker's edit; it
 * lives on the caller's stack. */
class BBTMarkerDialog : public VelmorDialog
{
public:
	/* a new point at an audio time */
	BBTMarkerDialog (Temporal::timepos_t const& pos, Temporal::BBT_Time const& bbt);
	/* an existing point: the bar and beat its time has in the map now */
	explicit BBTMarkerDialog (Temporal::MusicTimePoint const&);

	/* Throws Temporal::IllegalBBTTimeException for a bar or beat of zero. */
	Temporal::BBT_Time bbt_value () const;
	Temporal::timepos_t position () const { return _position; }
	std::string name () const { return name_entry.get_text (); }

	void set_bbt (Temporal::BBT_Time const&);
	void set_name (std::string const& n) { name_entry.set_text (n); }
	void set_position (Temporal::timepos_t const& p) { _position = p; }

	Gtk::SpinButton& bar_spinner () { return bar_entry; }
	Gtk::SpinButton& beat_spinner () { return beat_entry; }
	Gtk::Entry& name_field () { return name_entry; }

private:
	Temporal::MusicTimePoint const* _point;
	Temporal::timepos_t _position;
	Temporal::BBT_Time _bbt;

	Gtk::HBox bbt_box;
	Gtk::SpinButton bar_entry;
	Gtk::SpinButton beat_entry;
	Gtk::Label bar_label;
	Gtk::Label beat_label;

	Gtk::HBox name_box;
	Gtk::Entry name_entry;
	Gtk::Label name_label;

	void init (bool adding);
};
