#pragma once

/* Names a bars-and-beats point and says which bar and beat an audio time
 * becomes. */

#include <gtkmm/entry.h>
#include <gtkmm/spinbutton.h>

#include "temporal/tempo_map.h"

#include "config/velmor_dialog.h"

class BBTMarkerDialog : public VelmorDialog
{
public:
	/* a new point at an audio time */
	BBTMarkerDialog (Temporal::timepos_t const& pos, Temporal::BBT_Time const& bbt);
	/* an existing point */
	explicit BBTMarkerDialog (Temporal::MusicTimePoint const&);

	Temporal::BBT_Time bbt_value () const;
	Temporal::timepos_t position () const { return _position; }
	std::string name () const { return _name.get_text (); }

	void set_bbt (Temporal::BBT_Time const&);
	void set_name (std::string const& n) { _name.set_text (n); }
	void set_position (Temporal::timepos_t const& p) { _position = p; }

private:
	Temporal::timepos_t _position;
	Gtk::SpinButton _bars;
	Gtk::SpinButton _beats;
	Gtk::Entry _name;

	void init (Temporal::BBT_Time const&, std::string const& name);
};
