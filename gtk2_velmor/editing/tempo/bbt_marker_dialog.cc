/*
 * Builds the dialog for a music-time point and reads the typed values back. Both constructors
 * settle the starting bar and beat in _bbt before init(), which copies them into the spin buttons
 * and lays out the rows. bbt_value() reads the spin buttons afterwards, so what the user typed
 * never reaches _bbt.
 */
#include <gtkmm/stock.h>

#include "text/i18n.h"

#include "editing/tempo/bbt_marker_dialog.h"

using namespace Temporal;

BBTMarkerDialog::BBTMarkerDialog (timepos_t const& pos, BBT_Time const& bbt)
	: VelmorDialog (_("New Music Time"))
	, _point (0)
	, _position (pos)
	, _bbt (bbt)
	, bar_label (_("Bar"))
	, beat_label (_("Beat"))
	, name_label (_("Name"))
{
	init (true);
}

BBTMarkerDialog::BBTMarkerDialog (MusicTimePoint const& p)
	: VelmorDialog (_("Edit Music Time"))
	, _point (&p)
	, _position (p.time ())
	, bar_label (_("Bar"))
	, beat_label (_("Beat"))
	, name_label (_("Name"))
{
	/* the point's time may lie between beats: show the beat it rounds to */
	TempoMap::SharedPtr map (TempoMap::use ());
	_bbt = map->meter_at (_position).round_to_beat (map->bbt_at (_position));
	init (false);
}

void
BBTMarkerDialog::init (bool adding)
{
	for (Gtk::SpinButton* s : { &bar_entry, &beat_entry }) {
		s->set_range (1, 9999);
		s->set_digits (0);
		s->set_increments (1, 4);
		s->set_numeric (true);
	}
	// Has to follow set_range(): a spin button clamps its value, and a new one has the range 0 to
	// 0.
	set_bbt (_bbt);

	bar_label.set_alignment (1.0, 0.5);
	beat_label.set_alignment (1.0, 0.5);

	bbt_box.pack_start (bar_label, true, true, 2);
	bbt_box.pack_start (bar_entry, true, true, 2);
	bbt_box.pack_start (beat_label, true, true, 2);
	bbt_box.pack_start (beat_entry, true, true, 2);

	name_box.pack_start (name_label, true, true, 4);
	name_box.pack_start (name_entry, true, true, 0);

	if (!adding && _point) {
		name_entry.set_text (_point->name ());
	}
	// Enter in the name field ends the dialog just as its OK button does.
	name_entry.signal_activate ().connect ([this] { response (Gtk::RESPONSE_OK); });

	get_vbox ()->pack_start (name_box, true, true, 0);
	get_vbox ()->pack_start (bbt_box, true, true, 0);
	get_vbox ()->set_border_width (12);
	get_vbox ()->set_spacing (12);
	name_box.show_all ();
	bbt_box.show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (adding ? _("Add Marker") : _("Save Changes"), Gtk::RESPONSE_OK);
}

BBT_Time
BBTMarkerDialog::bbt_value () const
{
	/* a value typed but not yet committed counts */
	Gtk::SpinButton& bars (const_cast<Gtk::SpinButton&> (bar_entry));
	Gtk::SpinButton& beats (const_cast<Gtk::SpinButton&> (beat_entry));
	bars.update ();
	beats.update ();
	// The ticks are fixed at 0, so the result lies on a whole beat: bar 5 and beat 3 give 5|3|0.
	return BBT_Time::checked (bars.get_value_as_int (), beats.get_value_as_int (), 0);
}

void
BBTMarkerDialog::set_bbt (BBT_Time const& b)
{
	bar_entry.set_value (b.bars);
	beat_entry.set_value (b.beats);
}
