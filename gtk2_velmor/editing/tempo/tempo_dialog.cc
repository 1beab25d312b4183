#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/i18n.h"

#include "editing/tempo/tempo_dialog.h"

using namespace Temporal;

namespace {

const int note_types[] = { 1, 2, 3, 4, 8, 16, 32 };
const char* note_type_names[] = { N_("whole"), N_("second"), N_("third"), N_("quarter"), N_("eighth"), N_("sixteenth"), N_("thirty-second") };

void
attach_row (Gtk::Table& t, int row, std::string const& label, Gtk::Widget& w)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
	l->set_alignment (1.0, 0.5);
	t.attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL, 4, 2);
	t.attach (w, 1, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL, 4, 2);
}

} // namespace

TempoDialog::TempoDialog (TempoMap::SharedPtr const& map, timepos_t const& pos, std::string const& action)
	: VelmorDialog (_("New Tempo"))
{
	TempoPoint const& t (map->tempo_at (pos));
	init (map->bbt_at (pos), t.note_types_per_minute (), t.end_note_types_per_minute (), t.note_type (), t.ramped (), action, true);
}

TempoDialog::TempoDialog (TempoMap::SharedPtr const& map, TempoPoint const& t, std::string const& action)
	: VelmorDialog (_("Edit Tempo"))
{
	init (map->bbt_at (t.time ()), t.note_types_per_minute (), t.end_note_types_per_minute (), t.note_type (), t.ramped (), action, !map->is_initial (t));
}

void
TempoDialog::init (BBT_Time const& when, double bpm, double end_bpm, int note_type, bool ramped, std::string const& action, bool movable)
{
	for (Gtk::SpinButton* s : { &_bpm, &_end_bpm }) {
		s->set_digits (3);
		s->set_range (0, 1000);
		s->set_increments (1, 10);
		s->set_numeric (true);
	}
	_bpm.set_value (bpm);
	_end_bpm.set_value (end_bpm);
	for (const char* n : note_type_names) {
		_note_type.append_text (_(n));
	}
	set_note_type (note_type);
	_type.append_text (_("Constant"));
	_type.append_text (_("Ramped"));
	_type.set_active (ramped ? 1 : 0);
	_bars.set_range (1, 99999);
	_beats.set_range (1, 256);
	_ticks.set_range (0, ticks_per_beat - 1);
	for (Gtk::SpinButton* s : { &_bars, &_beats, &_ticks }) {
		s->set_increments (1, 10);
		s->set_numeric (true);
	}
	set_bbt_time (when);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (7, 2));
	attach_row (*t, 0, _("Start Beats per Minute:"), _bpm);
	attach_row (*t, 1, _("End Beats per Minute:"), _end_bpm);
	attach_row (*t, 2, _("Pulse:"), _note_type);
	attach_row (*t, 3, _("Tempo Type:"), _type);
	if (movable) {
		attach_row (*t, 4, _("Bar:"), _bars);
		attach_row (*t, 5, _("Beat:"), _beats);
		attach_row (*t, 6, _("Tick:"), _ticks);
	}
	get_vbox ()->pack_start (*t, false, false);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (action, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	_type.signal_changed ().connect ([this] () { _end_bpm.set_sensitive (get_ramped ()); });
	_end_bpm.set_sensitive (ramped);
	show_all ();
}

double
TempoDialog::get_bpm () const
{
	return (const_cast<Gtk::SpinButton&> (_bpm).update (), const_cast<Gtk::SpinButton&> (_bpm)).get_value ();
}

double
TempoDialog::get_end_bpm () const
{
	return get_ramped () ? (const_cast<Gtk::SpinButton&> (_end_bpm).update (), const_cast<Gtk::SpinButton&> (_end_bpm)).get_value () : get_bpm ();
}

int
TempoDialog::get_note_type () const
{
	const int i = const_cast<Gtk::ComboBoxText&> (_note_type).get_active_row_number ();
	return i >= 0 && i < (int) (sizeof (note_types) / sizeof (note_types[0])) ? note_types[i] : 4;
}

bool
TempoDialog::get_ramped () const
{
	return const_cast<Gtk::ComboBoxText&> (_type).get_active_row_number () == 1;
}

bool
TempoDialog::get_bbt_time (BBT_Time& b) const
{
	b.bars = (int32_t) (const_cast<Gtk::SpinButton&> (_bars).update (), const_cast<Gtk::SpinButton&> (_bars)).get_value_as_int ();
	b.beats = (int32_t) (const_cast<Gtk::SpinButton&> (_beats).update (), const_cast<Gtk::SpinButton&> (_beats)).get_value_as_int ();
	b.ticks = (int32_t) (const_cast<Gtk::SpinButton&> (_ticks).update (), const_cast<Gtk::SpinButton&> (_ticks)).get_value_as_int ();
	return b.bars >= 1 && b.beats >= 1;
}

void
TempoDialog::set_bpm (double v)
{
	_bpm.set_value (v);
}

void
TempoDialog::set_end_bpm (double v)
{
	_end_bpm.set_value (v);
}

void
TempoDialog::set_note_type (int nt)
{
	int row = 3;
	for (size_t i = 0; i < sizeof (note_types) / sizeof (note_types[0]); ++i) {
		if (note_types[i] == nt) {
			row = (int) i;
		}
	}
	_note_type.set_active (row);
}

void
TempoDialog::set_ramped (bool yn)
{
	_type.set_active (yn ? 1 : 0);
}

void
TempoDialog::set_bbt_time (BBT_Time const& b)
{
	_bars.set_value (b.bars);
	_beats.set_value (b.beats);
	_ticks.set_value (b.ticks);
}
