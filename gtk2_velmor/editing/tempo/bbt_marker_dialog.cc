#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/i18n.h"

#include "editing/tempo/bbt_marker_dialog.h"

using namespace Temporal;

BBTMarkerDialog::BBTMarkerDialog (timepos_t const& pos, BBT_Time const& bbt)
	: VelmorDialog (_("New Music Time"))
	, _position (pos)
{
	init (bbt, std::string ());
}

BBTMarkerDialog::BBTMarkerDialog (MusicTimePoint const& p)
	: VelmorDialog (_("Edit Music Time"))
	, _position (p.time ())
{
	init (p.bbt (), p.name ());
}

void
BBTMarkerDialog::init (BBT_Time const& bbt, std::string const& name)
{
	/* bars and beats count from one */
	_bars.set_range (1, 99999);
	_beats.set_range (1, 256);
	for (Gtk::SpinButton* s : { &_bars, &_beats }) {
		s->set_increments (1, 4);
		s->set_numeric (true);
	}
	set_bbt (bbt);
	_name.set_text (name);
	_name.set_activates_default (true);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 2));
	int row = 0;
	auto attach = [t, &row] (std::string const& label, Gtk::Widget& w) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
		l->set_alignment (1.0, 0.5);
		t->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL, 4, 2);
		t->attach (w, 1, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL, 4, 2);
		++row;
	};
	attach (_("Bar:"), _bars);
	attach (_("Beat:"), _beats);
	attach (_("Name:"), _name);
	get_vbox ()->pack_start (*t, false, false);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);
	show_all ();
}

BBT_Time
BBTMarkerDialog::bbt_value () const
{
	return BBT_Time (std::max (1, (const_cast<Gtk::SpinButton&> (_bars).update (), const_cast<Gtk::SpinButton&> (_bars)).get_value_as_int ()),
	                 std::max (1, (const_cast<Gtk::SpinButton&> (_beats).update (), const_cast<Gtk::SpinButton&> (_beats)).get_value_as_int ()), 0);
}

void
BBTMarkerDialog::set_bbt (BBT_Time const& b)
{
	_bars.set_value (std::max<int32_t> (1, b.bars));
	_beats.set_value (std::max<int32_t> (1, b.beats));
}
