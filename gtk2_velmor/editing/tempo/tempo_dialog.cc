/*
 * Asks for a tempo's start and end rate, pulse, type, position and lock style, either for a new
 * tempo or for an existing one. Both constructors gather starting values from the map and pass
 * them to init, which fills the widgets, connects their signals and sets up tapping. Callers read
 * the result through the getters; nothing here writes to the map. Edits lead to check_input, which
 * enables Apply only for valid input. Taps by hand come straight to tap_tempo, while MIDI taps are
 * recognised in the engine's thread and reach it through the MidiTap signal.
 */
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/event_loop.h"

#include "midipp/parser.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/util/types.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/tempo/tempo_dialog.h"
#include "editing/tempo/metric_choices.h"

using namespace Temporal;

namespace {

Gtk::Label*
left_label (std::string const& text)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
	l->set_alignment (0.0, 0.5);
	return l;
}

// A length of zero or less has no rate, so it reads as 120 instead of dividing by it.
double
npm_of (superclock_t sc_per_note)
{
	return sc_per_note > 0 ? (double) superclock_ticks_per_second () * 60.0 / (double) sc_per_note : 120.0;
}

} // namespace

// Starts from the tempo in force at pos, as a constant one. The pulse comes from the meter there,
// and passing true for `initial` leaves out the position rows.
TempoDialog::TempoDialog (TempoMap::SharedPtr const& map, timepos_t const& pos, std::string const&)
	: VelmorDialog (_("New Tempo"), true, false)
	, _map (map)
	, _section (nullptr)
	, _bpm_adjustment (60.0, min_bpm, max_bpm, 0.1, 1.0, 0.0)
	, _bpm_spinner (_bpm_adjustment)
	, _end_bpm_adjustment (60.0, min_bpm, max_bpm, 0.1, 1.0, 0.0)
	, _end_bpm_spinner (_end_bpm_adjustment)
{
	TempoPoint const& t (map->tempo_at (pos));
	MeterPoint const& m (map->meter_at (pos));
	init (map->bbt_at (pos), npm_of (t.superclocks_per_note_type ()), npm_of (t.end_superclocks_per_note_type ()), m.note_value (),
	      Tempo::Constant, true, BeatTime);
}

TempoDialog::TempoDialog (TempoMap::SharedPtr const& map, TempoPoint const& point, std::string const&)
	: VelmorDialog (_("Edit Tempo"), true, false)
	, _map (map)
	, _section (&point)
	, _bpm_adjustment (60.0, min_bpm, max_bpm, 0.1, 1.0, 0.0)
	, _bpm_spinner (_bpm_adjustment)
	, _end_bpm_adjustment (60.0, min_bpm, max_bpm, 0.1, 1.0, 0.0)
	, _end_bpm_spinner (_end_bpm_adjustment)
{
	MeterPoint const& m (map->meter_at (point.time ()));
	// The type is worked out from the two ends: equal note lengths mean constant, anything else a
	// ramp.
	const Tempo::Type type = point.superclocks_per_note_type () == point.end_superclocks_per_note_type () ? Tempo::Constant : Tempo::Ramped;
	init (map->bbt_at (point.time ()), npm_of (point.superclocks_per_note_type ()), npm_of (point.end_superclocks_per_note_type ()),
	      m.note_value (), type, map->is_initial (point), BeatTime);
}

// The parser is cut off from this object first, so that midi_event is no longer called on it, and
// only then is the trace taken from the port and the port given back to the engine.
TempoDialog::~TempoDialog ()
{
	_parser_connection.disconnect ();
	if (_tap_port) {
		_tap_port->set_trace (nullptr);
		if (VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ()) {
			e->unregister_port (_tap_port);
		}
		_tap_port.reset ();
	}
}

// Common body of both constructors. Values go into the widgets before the handlers are connected,
// so filling them in does not set off reactions on a half-built dialog.
void
TempoDialog::init (BBT_Time const& when, double bpm, double end_bpm, double note_type, Tempo::Type type, bool initial, TimeDomain style)
{
	_tapped = false;
	_sum_x = _sum_xx = _sum_xy = _sum_y = 0;
	_tap_count = 0;
	_last_y = 0;
	_first_t = 0;
	_ticks = 0;
	_apply = nullptr;
	_end_bpm_label.set_text (_("End Beats per Minute:"));
	_end_bpm_label.set_alignment (0.0, 0.5);
	_when_bar_label.set_text (_("bar:"));
	_when_bar_label.set_alignment (1.0, 0.5);
	_when_beat_label.set_text (_("beat:"));
	_when_beat_label.set_alignment (1.0, 0.5);
	_pulse_selector_label.set_text (_("Pulse:"));
	_pulse_selector_label.set_alignment (0.0, 0.5);
	_tap_source_label.set_text (_("Tap Source:"));
	_tap_source_label.set_alignment (0.0, 0.5);
	_tap_tempo_button.set_label (_("Tap tempo"));

	for (Gtk::SpinButton* s : { &_bpm_spinner, &_end_bpm_spinner }) {
		s->set_numeric (true);
		s->set_digits (3);
		// Stepping past one end of the range goes on at the other.
		s->set_wrap (true);
		s->set_alignment (1.0);
	}
	_bpm_spinner.set_value (bpm);
	_end_bpm_spinner.set_value (end_bpm);

	Zedor2ezu::set_size_request_to_display_given_text (_pulse_selector, _("one-hundred-twenty-eighth"), 3, 6);

	MetricChoices::fill_note_values (_pulse_selector, _note_types, note_type);

	// The translated text is the key that get_tempo_type looks up, so the map and the popdown
	// strings must use the same words.
	_tempo_types[_("ramped")] = Tempo::Ramped;
	_tempo_types[_("constant")] = Tempo::Constant;
	Zedor2ezu::set_popdown_strings (_tempo_type, { _("ramped"), _("constant") });
	_tempo_type.set_active_text (type == Tempo::Ramped ? _("ramped") : _("constant"));

	MetricChoices::fill_lock_styles (_lock_style, _lock_styles, style);

	Gtk::Table* table = Gtk::manage (new Gtk::Table (5, 5, false));
	table->set_spacings (6);
	const Gtk::AttachOptions ef = Gtk::EXPAND | Gtk::FILL;
	int row = 0;
	// With a quarter pulse and other pulses not allowed the row is left out; a note type of 8
	// shows it whatever the setting. The selector is filled in either case, so get_note_type works
	// without the row.
	_pulse_row = note_type != 4.0 || UIConfiguration::instance ().get_allow_non_quarter_pulse ();
	if (_pulse_row) {
		table->attach (_pulse_selector_label, 0, 1, row, row + 1, ef, ef);
		table->attach (_pulse_selector, 1, 5, row, row + 1, ef, ef);
		++row;
	}
	table->attach (*left_label (_("Start Beats per Minute:")), 0, 1, row, row + 1, ef, ef);
	table->attach (_bpm_spinner, 1, 5, row, row + 1, ef, ef);
	++row;
	table->attach (_end_bpm_label, 0, 1, row, row + 1, ef, ef);
	table->attach (_end_bpm_spinner, 1, 5, row, row + 1, ef, ef);
	++row;
	table->attach (*left_label (_("Tempo Type:")), 0, 1, row, row + 1, ef, ef);
	table->attach (_tempo_type, 1, 5, row, row + 1, ef, ef);
	++row;

	// The entries are filled even if their rows are not shown, because is_user_input_valid rejects
	// empty ones and get_bbt_time reads them.
	char buf[32];
	snprintf (buf, sizeof (buf), "%" PRIu32, (uint32_t) when.bars);
	_when_bar_entry.set_text (buf);
	snprintf (buf, sizeof (buf), "%" PRIu32, (uint32_t) when.beats);
	_when_beat_entry.set_text (buf);

	// The initial tempo and a point that is a MusicTimePoint get no position fields. For a new
	// tempo _section is null, the cast gives null too, and `initial` alone decides.
	_position_rows = !initial && !dynamic_cast<MusicTimePoint const*> (_section);
	if (_position_rows) {
		_when_bar_entry.set_width_chars (4);
		_when_beat_entry.set_width_chars (4);
		_when_bar_entry.set_alignment (1.0);
		_when_beat_entry.set_alignment (1.0);
		_when_bar_label.set_name ("MetricLabel");
		_when_beat_label.set_name ("MetricLabel");
		table->attach (*left_label (_("Tempo begins at")), 0, 1, row, row + 1, ef, ef);
		table->attach (_when_bar_label, 1, 2, row, row + 1, Gtk::AttachOptions (0), Gtk::AttachOptions (0));
		table->attach (_when_bar_entry, 2, 3, row, row + 1, Gtk::AttachOptions (0), Gtk::AttachOptions (0));
		table->attach (_when_beat_label, 3, 4, row, row + 1, Gtk::AttachOptions (0), Gtk::AttachOptions (0));
		table->attach (_when_beat_entry, 4, 5, row, row + 1, Gtk::AttachOptions (0), Gtk::AttachOptions (0));
		++row;
		table->attach (*left_label (_("Lock Style:")), 0, 1, row, row + 1, ef, ef);
		table->attach (_lock_style, 1, 5, row, row + 1, ef, ef);
		++row;
	}

	set_name ("MetricDialog");
	set_resizable (false);
	get_vbox ()->set_border_width (12);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*table, false, false);
	table->show_all ();

	Gtk::Table* tap_table = Gtk::manage (new Gtk::Table (2, 2, false));
	tap_table->set_spacings (6);
	tap_table->attach (_tap_source_label, 0, 1, 0, 1, ef, ef);
	tap_table->attach (_tap_source_selector, 1, 2, 0, 1, ef, ef);
	tap_table->attach (_tap_tempo_button, 0, 2, 1, 2, ef, ef);
	get_vbox ()->pack_end (*tap_table, false, false);
	tap_table->show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_apply = add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, true);
	set_default_response (Gtk::RESPONSE_ACCEPT);

	// Return in the field acts like Apply, but has to test the input itself since response() does
	// not look at the button's sensitivity.
	_bpm_spinner.signal_activate ().connect ([this] () { if (is_user_input_valid ()) { response (Gtk::RESPONSE_ACCEPT); } });
	// The false connects the handler ahead of the widget's own, so its return value decides
	// whether the widget still sees the event.
	_bpm_spinner.signal_button_press_event ().connect (sigc::mem_fun (*this, &TempoDialog::bpm_button_press), false);
	_bpm_spinner.signal_button_release_event ().connect (sigc::mem_fun (*this, &TempoDialog::bpm_button_release), false);
	_bpm_spinner.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::bpm_changed));
	_end_bpm_spinner.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::bpm_changed));
	for (Gtk::Entry* e : { &_when_bar_entry, &_when_beat_entry }) {
		e->signal_activate ().connect ([this] () { if (is_user_input_valid ()) { response (Gtk::RESPONSE_ACCEPT); } });
		e->signal_key_release_event ().connect (sigc::mem_fun (*this, &TempoDialog::entry_key_release), false);
		e->signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::check_input));
	}
	_pulse_selector.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::pulse_change));
	_tempo_type.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::tempo_type_change));
	_lock_style.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::lock_style_change));
	_tap_tempo_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &TempoDialog::tap_tempo_button_press), false);
	_tap_tempo_button.signal_key_press_event ().connect (sigc::mem_fun (*this, &TempoDialog::tap_tempo_key_press), false);
	_tap_tempo_button.signal_focus_out_event ().connect (sigc::mem_fun (*this, &TempoDialog::tap_tempo_focus_out));
	// Kept so that the handler can be blocked while the list of ports is rebuilt.
	_port_changed_connection = _tap_source_selector.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::port_changed));

	_midi_port_list = Gtk::ListStore::create (_midi_port_cols);
	_tap_source_selector.set_model (_midi_port_list);
	_tap_source_selector.pack_start (_midi_port_cols.pretty_name);

	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	if (engine) {
		// Delivered through this thread's event loop, because ports_changed works on widgets.
		engine->PortRegisteredOrUnregistered.connect (_port_connection, ZELT::invalidator (*this), [this] () { ports_changed (); },
		                                             ZELT::EventLoop::get_event_loop_for_thread ());
		// A failure to get the port is not fatal: _tap_port stays empty, and the later steps test
		// for that.
		try {
			std::shared_ptr<VELMOR::Port> p = engine->register_input_port (VELMOR::DataType::MIDI, X_("Tap Tempo"), false, (VELMOR::PortFlags) 0x31);
			_tap_port = std::dynamic_pointer_cast<VELMOR::MidiPort> (p);
		} catch (std::exception const& e) {
			/* another tempo dialog holds the port, or the engine has none to give */
			ZELT::warning << ZELT::string_compose (_("Tap tempo from MIDI is not available: %1"), e.what ()) << ZELT::endmsg;
		}
	}
	// The signal is emitted in the engine's thread; naming this thread's event loop makes
	// tap_tempo run here, where it may set the spinner.
	MidiTap.connect (_tap_connection, ZELT::invalidator (*this), [this] (int64_t t) { tap_tempo (t); },
	                 ZELT::EventLoop::get_event_loop_for_thread ());
	if (_tap_port) {
		_parser.reset (new MIDI::Parser);
		// Runs in whichever thread feeds the parser, which is the engine's, so midi_event must
		// keep away from widgets.
		_parser->any.connect_same_thread (_parser_connection, [this] (MIDI::Parser&, MIDI::byte* b, size_t n, samplecnt_t ts) { midi_event (b, n, ts); });
		// The trace holds its own reference to the parser, which keeps it alive for as long as the
		// trace exists, even after the dialog lets go of its own.
		std::shared_ptr<MIDI::Parser> parser = _parser;
		/* runs in the engine's thread: feeds the parser, which touches no widget */
		_tap_port->set_trace ([parser, engine] (uint8_t const* b, size_t n, VELMOR::pframes_t t) {
			// The cycle's start plus the event's offset in the cycle gives a running sample time,
			// so taps from different cycles can be compared.
			parser->set_timestamp (engine->sample_time_at_cycle_start () + t);
			parser->feed (b, n);
		});
	} else {
		/* Without a port of its own the dialog taps by hand only. */
		_midi_port_list->clear ();
		Gtk::TreeModel::Row r = *_midi_port_list->append ();
		r[_midi_port_cols.pretty_name] = _("Manual Tap");
		r[_midi_port_cols.port_name] = "";
		// Stays blocked: the single entry cannot be changed, and ports_changed returns at once
		// without a port.
		_port_changed_connection.block ();
		_tap_source_selector.set_active (0);
		_tap_source_selector.set_sensitive (false);
		_tap_source_label.set_sensitive (false);
	}

	// Has to come after the table's show_all, which would make the end tempo visible again for a
	// constant tempo.
	show_end_tempo ();
	check_input ();
	_tapped = false;
}

/* ---- values */

double
TempoDialog::get_bpm () const
{
	Gtk::SpinButton& s = const_cast<Gtk::SpinButton&> (_bpm_spinner);
	// Takes over text that was typed but not yet committed; without it get_value could return the
	// previous number.
	s.update ();
	return s.get_value ();
}

// For a constant tempo the end is the start, whatever the hidden end field still holds.
double
TempoDialog::get_end_bpm () const
{
	if (get_tempo_type () == Tempo::Constant) {
		return get_bpm ();
	}
	Gtk::SpinButton& s = const_cast<Gtk::SpinButton&> (_end_bpm_spinner);
	s.update ();
	return s.get_value ();
}

// An unknown name is logged and read as a quarter, so callers always get a usable note type.
int
TempoDialog::get_note_type () const
{
	const std::string t = const_cast<Gtk::ComboBoxText&> (_pulse_selector).get_active_text ();
	auto i = _note_types.find (t);
	if (i == _note_types.end ()) {
		ZELT::error << ZELT::string_compose (_("incomprehensible pulse note type (%1)"), t) << ZELT::endmsg;
		return 4;
	}
	return i->second;
}

Tempo::Type
TempoDialog::get_tempo_type () const
{
	const std::string t = const_cast<Gtk::ComboBoxText&> (_tempo_type).get_active_text ();
	auto i = _tempo_types.find (t);
	if (i == _tempo_types.end ()) {
		ZELT::error << ZELT::string_compose (_("incomprehensible tempo type (%1)"), t) << ZELT::endmsg;
		return Tempo::Constant;
	}
	return i->second;
}

TimeDomain
TempoDialog::get_lock_style () const
{
	return MetricChoices::chosen_lock_style (_lock_style, _lock_styles);
}

// On false `when` may be partly written, as the bar is read before the beat. The ticks have no
// field and come from _ticks, as set_bbt_time left them.
bool
TempoDialog::get_bbt_time (BBT_Time& when) const
{
	if (!MetricChoices::entered_bar (_when_bar_entry, when.bars)) {
		return false;
	}
	unsigned v;
	if (sscanf (_when_beat_entry.get_text ().c_str (), "%u", &v) != 1) {
		return false;
	}
	when.beats = (int32_t) v;
	when.ticks = (int32_t) _ticks;
	return true;
}

bool
TempoDialog::tempo_text_valid (Gtk::SpinButton const& s) const
{
	/* What is typed counts, not what the field would clamp it to: a tempo
	 * of 0 or less has no beat length and is never taken as another one. */
	const std::string t = s.get_text ();
	char* end = nullptr;
	const double v = strtod (t.c_str (), &end);
	// No number was read if the end pointer has not moved. "120" and "120 " pass, while "120x"
	// fails the end-of-text test below and "nan" fails isfinite.
	if (t.empty () || !end || end == t.c_str ()) {
		return false;
	}
	while (*end == ' ') {
		++end;
	}
	return *end == '\0' && std::isfinite (v) && v >= min_bpm && v <= max_bpm + 1e-9;
}

bool
TempoDialog::is_user_input_valid () const
{
	const std::string bar = _when_bar_entry.get_text ();
	if (_when_beat_entry.get_text ().empty () || bar.empty () || bar == "0") {
		return false;
	}
	if (!tempo_text_valid (_bpm_spinner)) {
		return false;
	}
	// The end tempo counts only for a ramp; a bad value in the hidden field must not block a
	// constant tempo.
	return get_tempo_type () == Tempo::Constant || tempo_text_valid (_end_bpm_spinner);
}

// Checks the input itself, since setting the value already shown need not emit a change.
void
TempoDialog::set_bpm (double v)
{
	_bpm_spinner.set_value (v);
	check_input ();
}

void
TempoDialog::set_end_bpm (double v)
{
	_end_bpm_spinner.set_value (v);
	check_input ();
}

// Looks the name up by its value; a note type not in the list selects the quarter.
void
TempoDialog::set_note_type (int nt)
{
	for (auto const& n : _note_types) {
		if (n.second == nt) {
			_pulse_selector.set_active_text (n.first);
			return;
		}
	}
	_pulse_selector.set_active_text (_("quarter"));
}

void
TempoDialog::set_ramped (bool yn)
{
	_tempo_type.set_active_text (yn ? _("ramped") : _("constant"));
}

// For bar 3, beat 2, tick 480 the entries show 3 and 2, and the 480 is kept aside for get_bbt_time
// to return.
void
TempoDialog::set_bbt_time (BBT_Time const& b)
{
	_when_bar_entry.set_text (ZELT::string_compose ("%1", b.bars));
	_when_beat_entry.set_text (ZELT::string_compose ("%1", b.beats));
	_ticks = b.ticks;
	check_input ();
}

/* ---- reactions */

void
TempoDialog::check_input ()
{
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, is_user_input_valid ());
}

void
TempoDialog::show_end_tempo ()
{
	if (get_tempo_type () == Tempo::Constant) {
		_end_bpm_spinner.hide ();
		_end_bpm_label.hide ();
	} else {
		_end_bpm_spinner.show ();
		_end_bpm_label.show ();
	}
}

void
TempoDialog::bpm_changed ()
{
	check_input ();
}

bool
TempoDialog::bpm_button_press (GdkEventButton*)
{
	return false;
}

bool
TempoDialog::bpm_button_release (GdkEventButton*)
{
	// Let go of the mouse after using the arrows and the field may differ from the last check, so
	// it is tested again; false leaves the event to the spinner.
	check_input ();
	return false;
}

bool
TempoDialog::entry_key_release (GdkEventKey*)
{
	check_input ();
	return false;
}

void
TempoDialog::pulse_change ()
{
	check_input ();
}

void
TempoDialog::tempo_type_change ()
{
	show_end_tempo ();
	check_input ();
}

void
TempoDialog::lock_style_change ()
{
	check_input ();
}

/* ---- tapping */

void
TempoDialog::tap_tempo (int64_t usecs)
{
	bool start = !_tapped;
	if (!start) {
		const double y = (double) (usecs - _first_t) * 1e-6;
		const double x = _tap_count;
		_sum_x += x;
		_sum_xx += x * x;
		_sum_xy += x * y;
		_sum_y += y;
		const double mean_x = _sum_x / _tap_count;
		const double period = (_sum_xy - _sum_y * mean_x) / (_sum_xx - _sum_x * mean_x);
		const double d = y - _last_y;
		// The latest gap must be near the fitted period, which already includes this tap: at 0.5
		// s, from about 0.417 to 0.6 s. The period limits keep the result below 1000 and at 1 or
		// more. Anything else starts a new run.
		if (d >= period * 5.0 / 6.0 && d <= period * 1.2 && period > 0.06 && period <= 60.0) {
			_bpm_spinner.set_value (60.0 / period);
			_tap_count += 1;
			_last_y = y;
		} else {
			start = true;
		}
	}
	if (start) {
		/* a new run begins with this tap */
		_first_t = usecs;
		// This tap becomes number 1 at time 0, and _tap_count holds the number of the next one,
		// hence 2. All sums are set anew because a rejected tap has already been added to them.
		// With the second tap the divisor is 0.5, so it is not zero.
		_sum_x = 1;
		_sum_xx = 1;
		_sum_xy = 0;
		_sum_y = 0;
		_tap_count = 2;
		_last_y = 0;
		_tapped = true;
	}
}

bool
TempoDialog::tap_tempo_button_press (GdkEventButton* ev)
{
	// GTK sends double and triple click events on top of the ordinary presses, so counting them
	// would add taps that were not made. True ends their handling here.
	if (ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS || ev->button != 1) {
		return true;
	}
	tap_tempo (g_get_monotonic_time ());
	return false;
}

bool
TempoDialog::tap_tempo_key_press (GdkEventKey*)
{
	// Whatever key is pressed counts as a tap, and false lets the button handle it as usual.
	tap_tempo (g_get_monotonic_time ());
	return false;
}

bool
TempoDialog::tap_tempo_focus_out (GdkEventFocus*)
{
	// Leaving the button ends the run, so the next tap starts a new one.
	_tapped = false;
	return false;
}

// The mask drops the channel. A note-on counts unless its velocity is 0, which in MIDI means
// note-off; the three pedal controllers count from 64 up, where a pedal is down. So 90 3C 64 taps
// and 90 3C 00 does not.
bool
TempoDialog::is_midi_tap (uint8_t const* b, size_t n)
{
	if (n != 3) {
		return false;
	}
	switch (b[0] & 0xf0) {
	case 0x90:
		return b[2] > 0;
	case 0xb0:
		return (b[1] == 64 || b[1] == 66 || b[1] == 67) && b[2] >= 64;
	default:
		return false;
	}
}

void
TempoDialog::midi_event (uint8_t const* b, size_t n, int64_t ts)
{
	/* the engine's thread: no widget here */
	if (!is_midi_tap (b, n)) {
		return;
	}
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	// Samples become microseconds, the unit tap_tempo expects: 24000 samples at 48000 give 500000.
	// The lower limit of 1 avoids a division by zero.
	const int64_t sr = e ? std::max<int64_t> (1, e->sample_rate ()) : 48000;
	MidiTap ((int64_t) ((double) ts * 1000000.0 / (double) sr)); /* EMIT SIGNAL */
}

/* ---- the tap source */

std::string
TempoDialog::tap_source () const
{
	Gtk::TreeModel::iterator i = const_cast<Gtk::ComboBox&> (_tap_source_selector).get_active ();
	if (!i) {
		return std::string ();
	}
	return (*i)[_midi_port_cols.pretty_name];
}

void
TempoDialog::ports_changed ()
{
	if (!_tap_port) {
		return;
	}
	// The choice is remembered by port name, since row numbers shift when the list is rebuilt.
	std::string remembered;
	if (Gtk::TreeModel::iterator i = _tap_source_selector.get_active ()) {
		remembered = (*i)[_midi_port_cols.port_name];
	}
	// Clearing the list changes the active row, and port_changed would then drop the connection in
	// the middle of the rebuild.
	_port_changed_connection.block ();
	_midi_port_list->clear ();
	Gtk::TreeModel::Row first = *_midi_port_list->append ();
	first[_midi_port_cols.pretty_name] = _("Manual Tap");
	first[_midi_port_cols.port_name] = "";

	std::vector<std::string> ports;
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	if (e) {
		e->get_physical_inputs (VELMOR::DataType::MIDI, ports, (VELMOR::MidiPortFlags) 0, (VELMOR::MidiPortFlags) (VELMOR::MidiPortControl | VELMOR::MidiPortVirtual));
	}
	// The handler is still blocked on this path, so the button and the spinner are enabled here
	// directly. From here on e is not null, as only the engine can have filled the list.
	if (ports.empty ()) {
		_tap_source_selector.set_active (0);
		_tap_source_selector.set_sensitive (false);
		_tap_tempo_button.set_sensitive (true);
		_bpm_spinner.set_sensitive (true);
		return;
	}
	_tap_source_selector.set_sensitive (true);
	int active = 0;
	int n = 0;
	for (std::string const& p : ports) {
		// Row 0 is the manual entry, so the first port is row 1; a remembered port that has gone
		// leaves 0 selected.
		++n;
		std::string pretty = e->get_pretty_name_by_name (p);
		if (pretty.empty ()) {
			// Without a pretty name the part after the first colon is shown: "system:midi_1"
			// becomes "midi_1".
			const std::string::size_type colon = p.find (':');
			pretty = colon == std::string::npos ? p : p.substr (colon + 1);
		}
		Gtk::TreeModel::Row r = *_midi_port_list->append ();
		r[_midi_port_cols.pretty_name] = pretty;
		r[_midi_port_cols.port_name] = p;
		if (!remembered.empty () && p == remembered) {
			active = n;
		}
	}
	// Unblocked before the row is chosen, so that port_changed runs for the final choice and makes
	// its connection.
	_port_changed_connection.unblock ();
	_tap_source_selector.set_active (active);
}

void
TempoDialog::port_changed ()
{
	// Hand taps are timed by the monotonic clock and MIDI taps by the engine's samples, so a run
	// must not go on across a change of source.
	_tapped = false;
	if (!_tap_port) {
		return;
	}
	// Dropped before a new one is made, so that at most the chosen source feeds the port. The
	// manual entry has an empty name and connects nothing, and a failed connection also leaves
	// tapping by hand available.
	_tap_port->disconnect_all ();
	bool connected = false;
	if (Gtk::TreeModel::iterator i = _tap_source_selector.get_active ()) {
		const std::string name = (*i)[_midi_port_cols.port_name];
		if (!name.empty ()) {
			connected = _tap_port->connect (name) == 0;
		}
	}
	/* a MIDI source sets the tempo alone */
	_tap_tempo_button.set_sensitive (!connected);
	_bpm_spinner.set_sensitive (!connected);
	if (!connected && UIConfiguration::instance ().get_prefer_tap_tempo ()) {
		_tap_tempo_button.grab_focus ();
	}
}

void
TempoDialog::on_show ()
{
	VelmorDialog::on_show ();
	if (UIConfiguration::instance ().get_prefer_tap_tempo ()) {
		_tap_tempo_button.set_can_focus (true);
		_tap_tempo_button.grab_focus ();
	} else {
		// The whole text is selected so that typing replaces it.
		_bpm_spinner.select_region (0, -1);
		_bpm_spinner.grab_focus ();
	}
}
