#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/i18n.h"

#include "editing/tempo/meter_dialog.h"

using namespace Temporal;

namespace {

const int note_values[] = { 1, 2, 4, 8, 16, 32 };
const char* note_value_names[] = { N_("whole"), N_("second"), N_("quarter"), N_("eighth"), N_("sixteenth"), N_("thirty-second") };

} // namespace

MeterDialog::MeterDialog (TempoMap::SharedPtr const& map, timepos_t const& pos, std::string const& action)
	: VelmorDialog (_("New Time Signature"))
{
	MeterPoint const& m (map->meter_at (pos));
	BBT_Time b = map->bbt_at (pos);
	/* a new meter starts on a bar: the next one unless this is a bar start */
	if (b.beats > 1 || b.ticks > 0) {
		++b.bars;
	}
	init (b.bars, m.divisions_per_bar (), m.note_value (), action, true);
}

MeterDialog::MeterDialog (TempoMap::SharedPtr const& map, MeterPoint const& m, std::string const& action)
	: VelmorDialog (_("Edit Time Signature"))
{
	init (map->bbt_at (m.time ()).bars, m.divisions_per_bar (), m.note_value (), action, !map->is_initial (m));
}

void
MeterDialog::init (int32_t bar, double bpb, int note_type, std::string const& action, bool movable)
{
	_bpb.set_range (1, 128);
	_bpb.set_increments (1, 4);
	_bpb.set_numeric (true);
	_bpb.set_value (bpb);
	for (const char* n : note_value_names) {
		_note_type.append_text (_(n));
	}
	set_note_type (note_type);
	_bar.set_range (1, 99999);
	_bar.set_increments (1, 4);
	_bar.set_numeric (true);
	_bar.set_value (bar);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 2));
	int row = 0;
	auto attach = [t, &row] (std::string const& label, Gtk::Widget& w) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
		l->set_alignment (1.0, 0.5);
		t->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL, 4, 2);
		t->attach (w, 1, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL, 4, 2);
		++row;
	};
	attach (_("Beats per Bar:"), _bpb);
	attach (_("Note Value:"), _note_type);
	if (movable) {
		attach (_("Bar:"), _bar);
	}
	get_vbox ()->pack_start (*t, false, false);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (action, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	show_all ();
}

double
MeterDialog::get_bpb () const
{
	return (const_cast<Gtk::SpinButton&> (_bpb).update (), const_cast<Gtk::SpinButton&> (_bpb)).get_value ();
}

int
MeterDialog::get_note_type () const
{
	const int i = const_cast<Gtk::ComboBoxText&> (_note_type).get_active_row_number ();
	return i >= 0 && i < (int) (sizeof (note_values) / sizeof (note_values[0])) ? note_values[i] : 4;
}

bool
MeterDialog::get_bbt_time (BBT_Time& b) const
{
	b.bars = (int32_t) (const_cast<Gtk::SpinButton&> (_bar).update (), const_cast<Gtk::SpinButton&> (_bar)).get_value_as_int ();
	b.beats = 1;
	b.ticks = 0;
	return b.bars >= 1;
}

void
MeterDialog::set_bpb (double v)
{
	_bpb.set_value (v);
}

void
MeterDialog::set_note_type (int nt)
{
	int row = 2;
	for (size_t i = 0; i < sizeof (note_values) / sizeof (note_values[0]); ++i) {
		if (note_values[i] == nt) {
			row = (int) i;
		}
	}
	_note_type.set_active (row);
}

void
MeterDialog::set_bar (int32_t b)
{
	_bar.set_value (b);
}
