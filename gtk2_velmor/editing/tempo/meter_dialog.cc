/*
 * Both constructors reduce their input to a bar, beats per bar and a note value and pass them to
 * init, which fills the widgets and connects the signals. From then on a change in an entry or
 * combo box leads to check_input, which enables Apply only while is_user_input_valid holds. The
 * getters parse the widgets afresh on each call, using the text-to-value maps that init filled.
 */
#include <cinttypes>
#include <cstdio>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"

#include "editing/tempo/meter_dialog.h"
#include "editing/tempo/metric_choices.h"

using namespace Temporal;

namespace {

Gtk::Label*
label (std::string const& text, float xalign)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
	l->set_alignment (xalign, 0.5);
	return l;
}

} // namespace

MeterDialog::MeterDialog (TempoMap::SharedPtr const& map, timepos_t const& pos, std::string const&)
	: VelmorDialog (_("New Time Signature"), false, false)
	, _apply (nullptr)
	, _position_rows (false)
{
	BBT_Time b = map->bbt_at (pos);
	TempoMetric metric (map->metric_at (BBT_Argument (b), true));
	// The position is rounded with the meter in force at the given time, then the meter is looked
	// up again at the rounded bar, because rounding can cross into another meter's range.
	b = metric.meter ().round_to_bar (b);
	MeterPoint const& m (map->meter_at (BBT_Argument (b)));
	init (b, m.divisions_per_bar (), m.note_value (), false, false, pos.time_domain ());
}

MeterDialog::MeterDialog (TempoMap::SharedPtr const& map, MeterPoint const& m, std::string const&)
	: VelmorDialog (_("Edit Time Signature"), false, false)
	, _apply (nullptr)
	, _position_rows (false)
{
	// An existing time signature opens with the music lock style. The cast is non-null when the
	// meter is part of a bars-and-beats point; that and the initial meter both hide the position
	// rows.
	init (map->bbt_at (m.time ()), m.divisions_per_bar (), m.note_value (), map->is_initial (m),
	      dynamic_cast<MusicTimePoint const*> (&m) != nullptr, BeatTime);
}

void
MeterDialog::init (BBT_Time const& when, double bpb, double note_type, bool initial, bool music_time_point, TimeDomain style)
{
	char buf[64];
	// Four beats show as "4.00". The text is written and later read by sscanf under the same C
	// locale, so the decimal sign matches.
	snprintf (buf, sizeof (buf), "%.2f", bpb);
	_bpb_entry.set_text (buf);
	_bpb_entry.select_region (0, -1);
	_bpb_entry.set_alignment (1.0);

	MetricChoices::fill_note_values (_note_type, _note_types, note_type);
	MetricChoices::fill_lock_styles (_lock_style, _lock_styles, style);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 3));
	t->set_spacings (6);
	const Gtk::AttachOptions ef = Gtk::EXPAND | Gtk::FILL;
	t->attach (*label (_("Beats per bar:"), 1.0), 0, 1, 0, 1, ef, ef);
	t->attach (_bpb_entry, 1, 2, 0, 1, ef, ef);
	t->attach (*label (_("Note value:"), 1.0), 0, 1, 1, 2, ef, ef);
	t->attach (_note_type, 1, 2, 1, 2, ef, ef);

	// The bar is filled in even when its row is not shown, because is_user_input_valid and
	// get_bbt_time read this entry in either case; an empty one would keep Apply disabled.
	snprintf (buf, sizeof (buf), "%" PRIu32, (uint32_t) when.bars);
	_when_bar_entry.set_text (buf);
	_when_bar_entry.set_alignment (1.0);

	_position_rows = !initial && !music_time_point;
	if (_position_rows) {
		t->attach (*label (_("Time Signature begins at bar:"), 0.0), 0, 1, 2, 3, ef, ef);
		t->attach (_when_bar_entry, 1, 2, 2, 3, ef, ef);
		t->attach (*label (_("Lock style:"), 1.0), 0, 1, 3, 4, ef, ef);
		t->attach (_lock_style, 1, 2, 3, 4, ef, Gtk::SHRINK);
	}

	set_resizable (false);
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (*t, false, false);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_apply = add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, true);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	get_vbox ()->show_all ();
	set_name ("MetricDialog");

	for (Gtk::Entry* e : { &_bpb_entry, &_when_bar_entry }) {
		// Enter reaches this handler whether or not Apply is enabled, so the input is checked
		// again before the dialog is accepted.
		e->signal_activate ().connect ([this] () { if (is_user_input_valid ()) { response (Gtk::RESPONSE_ACCEPT); } });
		// The false connects the filter ahead of the entry's own key handler; connected after it,
		// the filter could not keep a key out of the text.
		e->signal_key_press_event ().connect (sigc::mem_fun (*this, &MeterDialog::entry_key_press), false);
		e->signal_key_release_event ().connect (sigc::mem_fun (*this, &MeterDialog::entry_key_release));
		e->signal_changed ().connect (sigc::mem_fun (*this, &MeterDialog::check_input));
	}
	_note_type.signal_changed ().connect (sigc::mem_fun (*this, &MeterDialog::note_type_change));
	_lock_style.signal_changed ().connect (sigc::mem_fun (*this, &MeterDialog::lock_style_change));
	// The entries were filled before their signals were connected, so the first state of Apply has
	// to be set here.
	check_input ();
}

double
MeterDialog::get_bpb () const
{
	double v = 0;
	// Only the leading number counts, so "4x" reads as 4. Text without a number gives 0, which is
	// below the minimum in is_user_input_valid.
	if (sscanf (_bpb_entry.get_text ().c_str (), "%lf", &v) != 1) {
		return 0.0;
	}
	return v;
}

int
MeterDialog::get_note_type () const
{
	const std::string t = const_cast<Gtk::ComboBoxText&> (_note_type).get_active_text ();
	auto i = _note_types.find (t);
	if (i == _note_types.end ()) {
		ZELT::error << ZELT::string_compose (_("incomprehensible time signature denominator (%1)"), t) << ZELT::endmsg;
		// The values in _note_types run from 1 to 128, so 0 can only mean that the shown text was
		// not found.
		return 0;
	}
	return (int) i->second;
}

TimeDomain
MeterDialog::get_lock_style () const
{
	return MetricChoices::chosen_lock_style (_lock_style, _lock_styles);
}

bool
MeterDialog::get_bbt_time (BBT_Time& when) const
{
	// On failure the caller's time is left untouched; on success bar 5 becomes bar 5, beat 1, tick
	// 0.
	if (!MetricChoices::entered_bar (_when_bar_entry, when.bars)) {
		return false;
	}
	when.beats = 1;
	when.ticks = 0;
	return true;
}

bool
MeterDialog::is_user_input_valid () const
{
	const std::string bar = _when_bar_entry.get_text ();
	if (bar.empty () || bar == "0" || _bpb_entry.get_text ().empty ()) {
		return false;
	}
	/* a bar needs a beat; more than a bar's count can hold would wrap */
	const double bpb = get_bpb ();
	// The upper bound is exclusive at 129: 128.5 passes and 129 does not.
	return bpb >= 1.0 && bpb < max_bpb + 1.0;
}

void
MeterDialog::set_bpb (double v)
{
	char buf[64];
	snprintf (buf, sizeof (buf), "%.2f", v);
	_bpb_entry.set_text (buf);
	check_input ();
}

// A value without a name falls back to the quarter: 8 selects the eighth, while 5 selects the
// quarter.
void
MeterDialog::set_note_type (int nt)
{
	for (auto const& n : _note_types) {
		if ((int) n.second == nt) {
			_note_type.set_active_text (n.first);
			return;
		}
	}
	_note_type.set_active_text (_("quarter"));
}

void
MeterDialog::set_bar (int32_t b)
{
	_when_bar_entry.set_text (ZELT::string_compose ("%1", b));
	check_input ();
}

void
MeterDialog::check_input ()
{
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, is_user_input_valid ());
}

// Returning true swallows the key, false lets the entry handle it. Both period and comma pass,
// since the decimal sign depends on the locale. Text set by set_bpb or set_bar does not come
// through here and is judged by check_input alone.
bool
MeterDialog::entry_key_press (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_0: case GDK_1: case GDK_2: case GDK_3: case GDK_4:
	case GDK_5: case GDK_6: case GDK_7: case GDK_8: case GDK_9:
	case GDK_period: case GDK_comma:
	case GDK_Delete: case GDK_BackSpace: case GDK_Tab: case GDK_Return: case GDK_Escape:
	case GDK_Home: case GDK_Left: case GDK_Right: case GDK_End: case GDK_Num_Lock:
	case GDK_KP_Enter: case GDK_KP_Delete:
	case GDK_KP_0: case GDK_KP_1: case GDK_KP_2: case GDK_KP_3: case GDK_KP_4:
	case GDK_KP_5: case GDK_KP_6: case GDK_KP_7: case GDK_KP_8: case GDK_KP_9:
		return false;
	default:
		return true;
	}
}

bool
MeterDialog::entry_key_release (GdkEventKey*)
{
	check_input ();
	return false;
}

void
MeterDialog::note_type_change ()
{
	check_input ();
}

void
MeterDialog::lock_style_change ()
{
	check_input ();
}
