/*
 * Shows a time as one line of text and lets the user type, drag or scroll a new one. set () and
 * set_duration () keep the value in _last_time and hand it to the current mode's formatter, whose
 * fixed columns the typing and pointer code rely on. Typing edits a copy of that text, which
 * end_edit () or end_edit_relative () validates, parses and passes back to set () or set_duration
 * (). Without a session nothing is formatted; during an edit a new value is stored while the typed
 * text stays.
 */
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <gtkmm/clipboard.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "temporal/tempo_map.h"
#include "temporal/timecode.h"
#include "zelt/compose.h"
#include "zelt/enumwriter.h"
#include "zelt/i18n.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "shared_widgets/audio_clock.h"

using namespace Temporal;
using VELMOR::samplepos_t;
using ZELT::string_compose;

// The clocks made without the transient flag, as plain pointers. The constructor adds a clock and
// its destructor takes it out, so an entry does not outlive its clock.
std::vector<AudioClock*> AudioClock::clocks;

namespace {

/* characters of each field in the edit text: first index, count */
struct FieldSpan {
	int first;
	int count;
};

const FieldSpan field_spans[] = {
	{ 0, 0 },                                   /* NoField */
	{ 1, 2 }, { 4, 2 }, { 7, 2 }, { 10, 2 },    /* timecode */
	{ 1, 2 }, { 4, 2 }, { 7, 2 }, { 10, 3 },    /* min:sec */
	{ 1, 3 }, { 5, 2 }, { 8, 4 },               /* bars|beats|ticks */
	{ 0, 8 }, { 9, 1 },                         /* seconds */
	{ 0, -1 },                                  /* samples: all */
};

// Widens each 8-bit channel to Pango's 16 bits: times 257 takes 0xff to exactly 65535, where a
// shift by 8 would stop at 65280. The low byte, the alpha, is left out.
Pango::Attribute
foreground (uint32_t rgba)
{
	return Pango::Attribute::create_attr_foreground ((guint16) lrint (((rgba >> 24) & 0xff) * 257.0),
	                                                 (guint16) lrint (((rgba >> 16) & 0xff) * 257.0),
	                                                 (guint16) lrint (((rgba >> 8) & 0xff) * 257.0));
}

void
to_rgba (uint32_t c, double* out)
{
	out[0] = ((c >> 24) & 0xff) / 255.0;
	out[1] = ((c >> 16) & 0xff) / 255.0;
	out[2] = ((c >> 8) & 0xff) / 255.0;
	out[3] = (c & 0xff) / 255.0;
}

} // namespace

AudioClock::AudioClock (std::string const& clock_name, bool transient, std::string const& widget_name,
                        bool editable, bool follows_playhead, bool duration, bool with_info, bool accept_on_focus_out)
	: _ops_menu (nullptr)
	, _mode (BBT)
	, _name (clock_name)
	, _is_duration (duration)
	, _editable (editable)
	, _follows_playhead (follows_playhead)
	, _accept_on_focus_out (accept_on_focus_out)
	, _off (false)
	, _negative_allowed (false)
	, _edit_is_negative (false)
	, _limit_pos (timepos_t::max (AudioTime))
	, _with_info (with_info)
	, _editing_attr (nullptr)
	, _foreground_attr (nullptr)
	, _first_height (0)
	, _first_width (0)
	, _layout_height (0)
	, _layout_width (0)
	, _corner_radius (4.0)
	, _editing (false)
	, _dragging (false)
	, _drag_start_y (0)
	, _drag_y (0)
	, _drag_accum (0)
	, _drag_field (NoField)
	, _xscale (1.0)
	, _yscale (1.0)
	, _hovering (false)
{
	for (int i = 0; i < 4; ++i) {
		_bg_rgba[i] = _cursor_rgba[i] = 0;
	}
	if (editable) {
		set_can_focus (true);
	}
	_layout = Pango::Layout::create (get_pango_context ());
	_layout->set_attributes (_normal_attributes);
	set_widget_name (widget_name);

	/* a complete first switch, with nothing to show yet */
	_mode = BBT;
	// set_mode () returns early when the mode is unchanged, so _mode has to differ here for the
	// insert map and the layout size to be filled in.
	set_mode (Timecode);

	if (!transient) {
		clocks.push_back (this);
	}
	for (VelmorWidgets::VelmorButton* b : { &_left_info_button, &_right_info_button }) {
		b->set_name ("transport option button");
		b->set_sizing_text (_("0000000000000"));
		b->set_layout_font (UIConfiguration::instance ().get_small_font ());
	}
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &AudioClock::set_colors));
	_dpi_connection = UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &AudioClock::dpi_reset));
	TempoMap::MapChanged.connect (_tempo_map_connection, ZELT::invalidator (*this), std::bind (&AudioClock::tempo_map_changed, this), Zedor2ezu::UI::instance ());

	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK | Gdk::POINTER_MOTION_MASK |
	            Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::FOCUS_CHANGE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

// Cuts the connections first, so that no colour, DPI or tempo change calls into a clock that is
// being taken apart. The menu and the two Pango attributes are owned raw pointers. A transient
// clock is not in the list, hence the test before the erase.
AudioClock::~AudioClock ()
{
	_colors_connection.disconnect ();
	_dpi_connection.disconnect ();
	_tempo_map_connection.disconnect ();
	delete _ops_menu;
	if (_editing_attr) {
		pango_attribute_destroy (_editing_attr);
	}
	if (_foreground_attr) {
		pango_attribute_destroy (_foreground_attr);
	}
	auto i = std::find (clocks.begin (), clocks.end (), this);
	if (i != clocks.end ()) {
		clocks.erase (i);
	}
}

/* ---- values */

samplepos_t
AudioClock::sample_count (timepos_t const& t)
{
	/* superclocks × rate ÷ superclocks per second, in 128 bits, truncated */
	const __int128 sc = t.superclocks ();
	return (samplepos_t) (sc * (__int128) most_recent_engine_sample_rate () / (__int128) superclock_ticks_per_second ());
}

double
AudioClock::sample_rate () const
{
	return _session ? (double) _session->sample_rate () : (double) most_recent_engine_sample_rate ();
}

std::string
AudioClock::text () const
{
	return _layout->get_text ();
}

void
AudioClock::show_text (std::string const& t)
{
	_layout->set_text (t);
}

bool
AudioClock::recording () const
{
	return _session && _session->record_status () == VELMOR::Session::Recording;
}

// Shows a position and makes this a position clock, also when one of the early returns follows.
// Unless forced, a hidden clock or an unchanged value ends the call. The session test has to come
// before the formatters, which use _session unchecked.
void
AudioClock::set (timepos_t const& when, bool force, bool round_to_bar)
{
	_is_duration = false;
	timepos_t w = when;
	if (!force && !is_visible ()) {
		return;
	}
	if (!_session) {
		return;
	}
	// A value past the limit is cut to the limit itself. The formatters test with a strict <, so a
	// position cut at the upper end shows as out of bounds (as dashes in BBT) while _last_time
	// holds the limit.
	if (_limit_pos < w) {
		w = _limit_pos;
	} else if (w < -_limit_pos) {
		w = -_limit_pos;
	}
	const timepos_t last = _last_time.position ();
	if (!force && ((w.is_zero () && last.is_zero ()) || w == last)) {
		return;
	}
	if (!_editing) {
		format_by_mode (w, nullptr, round_to_bar);
	}
	finish_set (w, _mode == BBT && !_editing);
	// Keeps w as it was after the cut: rounding to a bar has changed the text, not the stored
	// position.
	_last_time.set_position (w);
}

// Shows a length and makes this a duration clock. _last_time keeps the whole timecnt_t, so the
// place where the length starts is there for the BBT arithmetic. Unlike set (), this does not cut
// the value; the formatters mark one that is past the limit.
void
AudioClock::set_duration (timecnt_t const& dur, bool force)
{
	_is_duration = true;
	if (!force && !is_visible ()) {
		return;
	}
	if (!_session) {
		return;
	}
	timecnt_t d = dur;
	// Zero is left out, since taking a unit from it would give a negative length.
	if (_mode == Timecode && !d.is_zero ()) {
		/* one unit less, so that a whole second shows as 24 frames rather than a second */
		if (d.distance ().is_beats ()) {
			d = timecnt_t (timepos_t::from_ticks (d.distance ().ticks () - 1), d.position ());
		} else {
			const int64_t rate = most_recent_engine_sample_rate ();
			// One sample in superclocks, rounded to the nearest by adding half the rate before the
			// division.
			const superclock_t one = (superclock_ticks_per_second () + rate / 2) / rate;
			d = timecnt_t (timepos_t::from_superclock (d.distance ().superclocks () - one), d.position ());
		}
	}
	const timepos_t w = d.distance ();
	/* unchanged: the length shown before (not where it started) */
	const timepos_t last = _last_time.distance ();
	if (!force && ((w.is_zero () && last.is_zero ()) || w == last)) {
		return;
	}
	if (!_editing) {
		// BBT gets dur itself and not just w, because it needs the start position to find the bars
		// and beats covered.
		format_by_mode (w, &dur, false);
	}
	finish_set (w, _mode == BBT && !_editing);
	_last_time = dur;
}

// Sends the value to the formatter of the mode; the caller must have checked _session. The
// duration pointer matters in BBT alone, the other modes show w.
void
AudioClock::format_by_mode (timepos_t const& w, timecnt_t const* duration, bool round_to_bar)
{
	switch (_mode) {
	case Timecode:
		set_timecode (w);
		break;
	case BBT:
		if (duration) {
			set_bbt (*duration);
		} else {
			timepos_t p = w;
			if (round_to_bar) {
				// Rounds by way of the tempo map: from time to bars|beats|ticks, to a bar with the
				// meter in force there, and back to time.
				TempoMap::SharedPtr tmap = TempoMap::use ();
				BBT_Argument bbt = tmap->bbt_at (w);
				TempoMetric m = tmap->metric_at (w);
				BBT_Time r = m.meter ().round_to_bar (bbt);
				p = timepos_t::from_superclock (tmap->superclock_at (BBT_Argument (r)));
			}
			// A position is wrapped as a count from zero in its own time domain, so that set_bbt
			// () can take both kinds.
			set_bbt (timecnt_t (p, timepos_t (p.time_domain ())));
		}
		break;
	case MinSec:
		set_minsec (w);
		break;
	case Seconds:
		set_seconds (w);
		break;
	case Samples:
		set_samples (w);
		break;
	}
}

// Formats the value again after something around it has changed, such as the tempo map or the
// frame rate. It has to be forced, because an equal value would otherwise be skipped.
void
AudioClock::redisplay_forced ()
{
	if (_is_duration) {
		set_duration (current_duration (timepos_t ()), true);
	} else {
		set (_last_time.position (), true, false);
	}
}

void
AudioClock::clear_info ()
{
	_left_info_button.set_text ("");
	_right_info_button.set_text ("");
}

void
AudioClock::set_out_of_bounds (bool negative)
{
	if (_is_duration) {
		show_text (negative ? " >>> -- <<< " : " >>> ++ <<< ");
	} else {
		show_text (negative ? " <<<<<<<<<< " : " >>>>>>>>>> ");
	}
}

void
AudioClock::set_timecode (timepos_t const& w)
{
	if (_off) {
		show_text (" --:--:--:--");
		clear_info ();
		return;
	}
	const bool negative = w.is_negative ();
	if (!(w.abs () < _limit_pos)) {
		set_out_of_bounds (negative);
		set_slave_info ();
		return;
	}
	const samplepos_t s = sample_count (w.abs ());
	Timecode::Time tc;
	if (_is_duration) {
		_session->timecode_duration (s, tc);
	} else {
		_session->timecode_time (s, tc);
	}
	// The magnitude was converted, so the sign goes back in here as a flag. It is or-ed, which
	// keeps a negative flag set by the session call.
	tc.negative = tc.negative || negative;
	show_text (Timecode::timecode_format_time (tc));
	set_slave_info ();
}

void
AudioClock::set_bbt (timecnt_t const& d)
{
	if (_off) {
		show_text (" ---|--|----");
		clear_info ();
		return;
	}
	const timepos_t w = d.distance ();
	if (!(w < _limit_pos) || w < -_limit_pos) {
		show_text (" ---|--|----");
		clear_info ();
		return;
	}
	const bool negative = w.is_negative ();
	TempoMap::SharedPtr tmap = TempoMap::use ();
	int bars, beats, ticks;
	if (_is_duration) {
		if (w.is_zero ()) {
			bars = beats = ticks = 0;
		} else {
			/* the bars|beats|ticks between the duration's start and its end, with borrows */
			BBT_Argument end = tmap->bbt_at (timepos_t (tmap->quarters_at (d.end ())));
			BBT_Argument start = tmap->bbt_at (d.position ());
			// Beats count from 1, so a borrow at beat 1 goes to the last beat of the bar before.
			// With 4 beats to the bar, from 1|3|100 to 3|2|50: the ticks borrow a beat (end beat
			// 1, ticks PPQN - 50), the beats give 1 - 3 = -2, so a bar is borrowed and 4 - 3 + 1 =
			// 2 beats remain. The result is 1 bar, 2 beats and PPQN - 50 ticks. The bar length is
			// the one at the start, also when the meter changes on the way.
			const int bpb = tmap->metric_at (d.position ()).divisions_per_bar ();
			bars = end.bars - start.bars;
			int eb = end.beats, et = end.ticks;
			if (et < start.ticks) {
				if (eb == 1) {
					eb = bpb;
					--bars;
				} else {
					--eb;
				}
				et += Beats::PPQN;
			}
			ticks = et - start.ticks;
			beats = eb - start.beats;
			if (beats < 0) {
				--bars;
				beats = bpb - start.beats + eb;
			}
		}
	} else {
		// The position is looked up by its magnitude; the minus is printed in front.
		BBT_Argument b = tmap->bbt_at (w.abs ());
		bars = b.bars;
		beats = b.beats;
		ticks = b.ticks;
	}
	char buf[64];
	// The first character is the sign place. _insert_map and the BBT cut-offs of index_to_field ()
	// count on these columns, so a change of the widths has to be made there too.
	snprintf (buf, sizeof (buf), negative ? "-%03u|%02u|%04u" : " %03u|%02u|%04u", (unsigned) bars, (unsigned) beats, (unsigned) ticks);
	show_text (buf);

	if (_with_info) {
		TempoMetric m = tmap->metric_at (w.abs ());
		// The superclocks in a minute divided by those in one note of the tempo's note type. The
		// result counts such notes, so the label names the note: a quarter, an eighth or 1/n.
		const double bpm = superclock_ticks_per_second () * 60.0 / (double) m.tempo ().superclocks_per_note_type_at (w.abs ());
		char tb[64];
		if (m.note_type () == 4) {
			snprintf (tb, sizeof (tb), "\u2669 = %.3f", bpm);
		} else if (m.note_type () == 8) {
			snprintf (tb, sizeof (tb), "\u266a = %.3f", bpm);
		} else {
			snprintf (tb, sizeof (tb), "1/%d = %.3f", m.note_type (), bpm);
		}
		_left_info_button.set_text (tb);
		char sb[64];
		snprintf (sb, sizeof (sb), "%s: %d/%d", ZELT::sgettext (_("TimeSignature|TS")), m.divisions_per_bar (), m.note_value ());
		_right_info_button.set_text (sb);
	}
}

// Takes the sign off, then splits off hours, minutes and seconds by integer division. What remains
// is less than a second of samples and is cut, not rounded, to the decimals asked for. For -72000
// at a rate of 48000 that is 1 second with 24000 left, and 24000 * 1000 / 48000 = 500, so the text
// is -00:00:01.500. A rate of zero or less counts as 48000.
void
AudioClock::print_minsec (samplepos_t s, char* buf, size_t bufsize, float rate, int decimals)
{
	/* in whole samples: floating point loses milliseconds after a few hours */
	const char sign = s < 0 ? '-' : ' ';
	int64_t left = s < 0 ? -s : s;
	const int64_t r = rate > 0 ? (int64_t) llrintf (rate) : 48000;
	const int64_t hrs = left / (r * 3600);
	left -= hrs * r * 3600;
	const int64_t mins = left / (r * 60);
	left -= mins * r * 60;
	const int64_t secs = left / r;
	left -= secs * r;
	switch (decimals) {
	case 0:
		snprintf (buf, bufsize, "%c%02d:%02d:%02d", sign, (int) hrs, (int) mins, (int) secs);
		break;
	case 1:
		snprintf (buf, bufsize, "%c%02d:%02d:%02d.%01d", sign, (int) hrs, (int) mins, (int) secs, (int) (left * 10 / r));
		break;
	case 2:
		snprintf (buf, bufsize, "%c%02d:%02d:%02d.%02d", sign, (int) hrs, (int) mins, (int) secs, (int) (left * 100 / r));
		break;
	default:
		snprintf (buf, bufsize, "%c%02d:%02d:%02d.%03d", sign, (int) hrs, (int) mins, (int) secs, (int) (left * 1000 / r));
		break;
	}
}

// Handles what set_minsec () and set_seconds () have in common: a clock that is off and a value at
// or past a limit. True means that the text is already written and the caller must stop.
bool
AudioClock::shows_no_value (timepos_t const& w, char const* off_text)
{
	if (_off) {
		show_text (off_text);
		clear_info ();
		return true;
	}
	if (!(w < _limit_pos) || w <= -_limit_pos) {
		set_out_of_bounds (w.is_negative ());
		set_slave_info ();
		return true;
	}
	return false;
}

void
AudioClock::set_minsec (timepos_t const& w)
{
	if (shows_no_value (w, " --:--:--.---")) {
		return;
	}
	char buf[32];
	print_minsec (sample_count (w), buf, sizeof (buf), (float) _session->sample_rate (), 3);
	show_text (buf);
	set_slave_info ();
}

void
AudioClock::set_seconds (timepos_t const& w)
{
	if (shows_no_value (w, " ----------")) {
		return;
	}
	char buf[32];
	/* in double precision: single precision loses the tenths of long positions */
	const double secs = (double) sample_count (w) / (double) _session->sample_rate ();
	// Both formats give 12 characters, with the point at index 10 and the tenths at index 11,
	// where _insert_map expects them. A minus stands right before the digits, not in the first
	// column, so the parser has to accept it in either place.
	snprintf (buf, sizeof (buf), w.is_negative () ? "%12.1f" : " %11.1f", secs);
	show_text (buf);
	set_slave_info ();
}

void
AudioClock::set_samples (timepos_t const& w)
{
	if (_off) {
		show_text (" ----------");
		clear_info ();
		return;
	}
	const bool negative = w.is_negative ();
	if (!(w.abs () < _limit_pos)) {
		set_out_of_bounds (negative);
	} else {
		char buf[32];
		snprintf (buf, sizeof (buf), negative ? "-%10" PRId64 : " %10" PRId64, (int64_t) sample_count (w.abs ()));
		show_text (buf);
	}
	if (_with_info) {
		char buf[64];
		const int64_t rate = _session->sample_rate ();
		// A multiple of 100 Hz loses nothing with one decimal: 44100 gives 44.1kHz. 22050 would
		// lose its last 50 Hz and is shown as 22050Hz.
		if (rate % 100 == 0) {
			snprintf (buf, sizeof (buf), "%s %.1fkHz", _("SR"), rate * 0.001);
		} else {
			snprintf (buf, sizeof (buf), "%s %" PRId64 "Hz", _("SR"), rate);
		}
		_left_info_button.set_text (buf);
		const float pullup = _session->config.get_video_pullup ();
		if (pullup == 0.0f) {
			_right_info_button.set_text ("");
		} else {
			char pb[64];
			char fmt[32];
			// This builds the format for the next call: %%s turns into %s and the translated
			// number format goes behind it, so a pull-up of 0.1 prints as "Pull +0.1000%". A
			// translation of the number format therefore has to take exactly one floating-point
			// value.
			snprintf (fmt, sizeof (fmt), "%%s %s", _("%+.4f%%"));
			snprintf (pb, sizeof (pb), fmt, _("Pull"), pullup);
			_right_info_button.set_text (pb);
		}
	}
}

// Puts the sync state on the info buttons: internal, external with no master yet, or external with
// the master's name and its delta. Timecode, MinSec and Seconds use it; BBT shows tempo and meter
// there, and Samples the sample rate.
void
AudioClock::set_slave_info ()
{
	if (!_with_info || !_session) {
		return;
	}
	std::shared_ptr<VELMOR::TransportMaster> m;
	if (VELMOR::TransportMasterManager::exists ()) {
		m = VELMOR::TransportMasterManager::instance ().current ();
	}
	if (!_session->transport_master_is_external ()) {
		_left_info_button.set_text (string_compose ("%1/%2", _("INT"), m ? m->display_name (true) : std::string ("--")), false);
		_right_info_button.set_text ("", false);
		return;
	}
	if (!m) {
		_left_info_button.set_text (_("--pending--"), true);
		_right_info_button.set_text ("", true);
		return;
	}
	switch (m->type ()) {
	case VELMOR::Engine:
	case VELMOR::MIDIClock:
		_left_info_button.set_text (m->display_name (true), true);
		_right_info_button.set_text (m->delta_string (), true);
		break;
	case VELMOR::MTC:
	case VELMOR::LTC:
		if (auto tcm = std::dynamic_pointer_cast<VELMOR::TimecodeTransportMaster> (m)) {
			// The incoming frame format is named once the master is locked; until then a question
			// mark stands for it.
			std::string status = m->locked () ? std::string (" ") + Timecode::timecode_format_name (tcm->apparent_timecode_format ()) : std::string (" ?");
			_left_info_button.set_text (m->display_name (true) + status, false);
			_right_info_button.set_text (m->delta_string (), false);
		}
		break;
	}
}

// The common end of set () and set_duration (): arranges the info buttons and asks for a redraw.
// The buttons are sensitive in BBT outside an edit, where they stand for tempo and meter.
// Otherwise they are insensitive and their texts are aligned to the outer edges. The time argument
// is not used.
void
AudioClock::finish_set (timepos_t const&, bool buttons)
{
	if (_with_info) {
		_left_info_button.set_sensitive (buttons);
		_right_info_button.set_sensitive (buttons);
		_left_info_button.set_visual_state (Zedor2ezu::NoVisualState);
		_right_info_button.set_visual_state (Zedor2ezu::NoVisualState);
		if (buttons) {
			_left_info_button.set_elements (VelmorWidgets::VelmorButton::Element (7));
			_right_info_button.set_elements (VelmorWidgets::VelmorButton::Element (7));
			_left_info_button.set_alignment (0.5, 0.5);
			_right_info_button.set_alignment (0.5, 0.5);
			_left_info_button.set_tooltip_text (_("Change current tempo"));
			_right_info_button.set_tooltip_text (_("Change current time signature"));
		} else {
			_left_info_button.set_elements (VelmorWidgets::VelmorButton::Element (4));
			_right_info_button.set_elements (VelmorWidgets::VelmorButton::Element (4));
			_left_info_button.set_alignment (0.0, 0.5);
			_right_info_button.set_alignment (1.0, 0.5);
			_left_info_button.set_tooltip_text ("");
			_right_info_button.set_tooltip_text ("");
		}
	}
	queue_draw ();
}

// Switches the mode, refills the columns for typing and shows the value again by force, as the
// value itself is the same. ModeChanged goes out last, when the clock is complete in its new mode.
void
AudioClock::set_mode (Mode m)
{
	if (m == _mode) {
		return;
	}
	timecnt_t dur;
	const bool had_duration = _session && _is_duration;
	if (had_duration) {
		// Has to come before _mode changes: in BBT current_duration () reads the length back from
		// the text, which is in the format of the old mode.
		dur = current_duration (timepos_t ());
	}
	_mode = m;
	_insert_map.clear ();
	Gtk::Requisition req;
	set_clock_dimensions (req);

	// _insert_map lists the text columns of the digits from right to left, without separators and
	// sign place: in a timecode the last digit is at 11, and 9 is a separator. Its size is also
	// the number of digits that can be typed. Samples leaves it empty, which the editing code
	// takes as the mark of a free number.
	switch (_mode) {
	case Timecode:
		_insert_map = { 11, 10, 8, 7, 5, 4, 2, 1 };
		break;
	case BBT:
		_insert_map = { 11, 10, 9, 8, 6, 5, 3, 2, 1 };
		break;
	case MinSec:
		_insert_map = { 12, 11, 10, 8, 7, 5, 4, 2, 1 };
		break;
	case Seconds:
		_insert_map = { 11, 9, 8, 7, 6, 5, 4, 3, 2, 1 };
		break;
	case Samples:
		break;
	}
	if (_is_duration) {
		set_duration (had_duration ? dur : timecnt_t (), true);
	} else {
		set (_last_time.position (), true, false);
	}
	ModeChanged ();
}

void
AudioClock::set_off (bool yn)
{
	if (yn == _off) {
		return;
	}
	_off = yn;
	if (_is_duration) {
		// Uses _last_time and not current_duration (): in BBT that would read the text, and the
		// text of a clock that was off is dashes, which parse as zero.
		set_duration (_last_time, true);
	} else {
		set (_last_time.position (), true, false);
	}
}

// In BBT the bars and beats on show are measured again at pos, because the same count can last
// longer or shorter elsewhere in the tempo map; the result is in whole samples. The other modes
// return the stored length and ignore pos.
timecnt_t
AudioClock::current_duration (timepos_t pos) const
{
	if (_mode == BBT && _session) {
		return timecnt_t (sample_duration_from_bbt_string (pos, _layout->get_text ()));
	}
	return _last_time;
}

/* ---- look */

void
AudioClock::set_widget_name (std::string const& n)
{
	set_name (n.empty () ? std::string ("clock") : n + " clock");
	if (get_realized ()) {
		set_colors ();
	}
}

// Looks the colours up by widget name and active state and builds two attribute lists, one for
// display and one for editing. Raw copies of both text colours are kept, because show_edit_status
// () makes a new list from them at each key.
void
AudioClock::set_colors ()
{
	UIConfiguration& uic = UIConfiguration::instance ();
	const std::string n = get_name ();
	const bool active = active_state () != Zedor2ezu::Off;
	auto col = [&] (char const* role) {
		/* a clock whose name the theme does not know (a user's theme from before
		 * it was named, say) takes the plain clock's colours, not the missing one */
		bool failed = false;
		const UIConfiguration::Color c = uic.color (string_compose (active ? "%1 active: %2" : "%1: %2", n, role), &failed);
		if (!failed) {
			return c;
		}
		return uic.color (string_compose ("clock: %1", role));
	};
	to_rgba (col ("background"), _bg_rgba);
	to_rgba (col ("cursor"), _cursor_rgba);
	const uint32_t text = col ("text");
	const uint32_t edited = col ("edited text");

	// These are owned copies from the previous call and have to be destroyed before the pointers
	// are overwritten.
	if (_foreground_attr) {
		pango_attribute_destroy (_foreground_attr);
	}
	if (_editing_attr) {
		pango_attribute_destroy (_editing_attr);
	}
	Pango::Attribute fa = foreground (text);
	Pango::Attribute ea = foreground (edited);
	_foreground_attr = pango_attribute_copy (fa.gobj ());
	_editing_attr = pango_attribute_copy (ea.gobj ());

	_normal_attributes = Pango::AttrList ();
	_editing_attributes = Pango::AttrList ();
	_normal_attributes.insert (fa);
	_editing_attributes.insert (fa);
	_editing_attributes.insert (ea);
	_layout->set_attributes (_editing ? _editing_attributes : _normal_attributes);
	_layout->set_text (_layout->get_text ());
	queue_draw ();
}

void
AudioClock::set_active_state (Zedor2ezu::ActiveState s)
{
	// The base class has to take the new state first, since set_colors () asks active_state ()
	// which colour names to use.
	CairoWidget::set_active_state (s);
	set_colors ();
}

void
AudioClock::set_scale (double x, double y)
{
	_xscale = x;
	_yscale = y;
	queue_draw ();
}

void
AudioClock::set_corner_radius (double r)
{
	_corner_radius = r;
	// With a first width of zero, on_size_request () measures again instead of returning the size
	// kept by on_realize ().
	_first_width = 0;
	_first_height = 0;
	queue_resize ();
}

void
AudioClock::dpi_reset ()
{
	_first_width = 0;
	_first_height = 0;
	if (get_realized ()) {
		queue_resize ();
	}
}

// Measures a sample text of eights in the clock's font and also stores the result as the layout
// size, which render () and field_at () use to centre the text. on_style_changed () calls it for
// that side effect alone. Until the widget is realized, the font is looked up by widget name.
void
AudioClock::set_clock_dimensions (Gtk::Requisition& req)
{
	Pango::FontDescription font;
	if (get_realized ()) {
		font = get_style ()->get_font ();
	} else {
		font = VELMOR_UI_UTILS::get_font_for_style (get_name ());
	}
	Glib::RefPtr<Pango::Layout> tmp = Pango::Layout::create (get_pango_context ());
	tmp->set_font_description (font);
	tmp->set_text (_mode == MinSec ? " 88:88:88,888 " : " 88:88:88,88 ");
	int w, h;
	tmp->get_pixel_size (w, h);
	req.width = w;
	req.height = h;
	_layout_width = w;
	_layout_height = h;
}

void
AudioClock::on_size_request (Gtk::Requisition* req)
{
	// Once realized, the clock goes on asking for its first size, so a switch to a mode with a
	// wider or narrower text does not change the size requested.
	if (_first_width) {
		req->width = _first_width;
		req->height = _first_height;
		return;
	}
	set_clock_dimensions (*req);
}

void
AudioClock::on_realize ()
{
	CairoWidget::on_realize ();
	Gtk::Requisition req;
	set_clock_dimensions (req);
	_first_width = req.width;
	_first_height = req.height;
	set_colors ();
}

void
AudioClock::on_style_changed (Glib::RefPtr<Gtk::Style> const& old)
{
	CairoWidget::on_style_changed (old);
	Pango::FontDescription nf = get_style ()->get_font ();
	const PangoFontDescription* cur = pango_layout_get_font_description (_layout->gobj ());
	if (!cur || !pango_font_description_equal (cur, nf.gobj ())) {
		_layout->set_font_description (nf);
		queue_resize ();
	} else if (get_realized ()) {
		queue_resize ();
	}
	Gtk::Requisition req;
	set_clock_dimensions (req);
	set_colors ();
}

void
AudioClock::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	const double w = get_width ();
	const double h = get_height ();
	if (draw_background ()) {
		cr->set_source_rgba (_bg_rgba[0], _bg_rgba[1], _bg_rgba[2], _bg_rgba[3]);
		if (_corner_radius) {
			Zedor2ezu::rounded_rectangle (cr, 0, 0, w, h, _corner_radius);
		} else {
			cr->rectangle (0, 0, w, h);
		}
		cr->fill ();
	}
	/* The text follows the clock's scale up to a size the font engine can
	 * draw: it refuses glyphs some ten thousand pixels tall, and a zero or
	 * broken scale has nothing to show. */
	double xs = _xscale;
	double ys = _yscale;
	const bool drawable = std::isfinite (xs) && std::isfinite (ys) && xs > 0 && ys > 0;
	if (drawable) {
		const double tallest = std::max (1, _layout_height) * ys;
		if (tallest > max_text_height) {
			// Both factors shrink by the same ratio, which keeps the proportions of the text: if
			// it would be twice max_text_height tall, both are halved.
			xs *= max_text_height / tallest;
			ys *= max_text_height / tallest;
		}
		// The start point is set before the scale, in widget pixels, so it is worked out from the
		// scaled text size. The save and restore keep the scale away from the cursor and the
		// highlight drawn below.
		cr->move_to ((w - xs * _layout_width) * 0.5, (h - ys * _layout_height) * 0.5);
		cr->save ();
		if (xs != 1.0 || ys != 1.0) {
			cr->scale (xs, ys);
		}
		_layout->show_in_cairo_context (cr);
		cr->restore ();
	}

	if (_editing) {
		cr->set_source_rgba (_cursor_rgba[0], _cursor_rgba[1], _cursor_rgba[2], _cursor_rgba[3]);
		const size_t typed = _input_string.size ();
		if (!_insert_map.empty ()) {
			if (typed < _insert_map.size ()) {
				// The cursor stands left of the digits typed so far: after one digit of a
				// timecode, _insert_map[1] + 1 is 11, the column that digit went to. With nothing
				// typed it stands behind the text. With every column filled there is no next
				// place, and none is drawn.
				const int idx = typed > 0 ? _insert_map[typed] + 1 : (int) _edit_string.size ();
				Pango::Rectangle strong, weak;
				_layout->get_cursor_pos (idx, strong, weak);
				const double x = std::min (w - 2, (double) (((int) w - _layout_width) / 2 + strong.get_x () / PANGO_SCALE));
				cr->rectangle (x, (h - _layout_height) * 0.5, 2, strong.get_height () / PANGO_SCALE);
				cr->fill ();
			}
		} else if (typed == 0) {
			cr->rectangle (w * 0.5, (h - _layout_height) * 0.5, 2, h);
			cr->fill ();
		}
	}
	if (UIConfiguration::instance ().get_widget_prelight () && (_hovering || _editing)) {
		cr->set_source_rgba (0.905, 0.917, 0.925, 0.12);
		if (_corner_radius) {
			Zedor2ezu::rounded_rectangle (cr, 0, 0, w, h, _corner_radius);
		} else {
			cr->rectangle (0, 0, w, h);
		}
		cr->fill ();
	}
}

/* ---- keyboard editing */

void
AudioClock::focus ()
{
	start_edit (NoField);
}

// Opens an edit on the text now shown; the field argument is not used. A second call during an
// edit returns at once, as it would take the half-typed text for the one to go back to. Samples
// starts with an empty text, while the other modes keep the old text and have its digits replaced
// from the right.
void
AudioClock::start_edit (Field)
{
	if (_editing) {
		return;
	}
	_pre_edit_string = _layout->get_text ();
	if (_insert_map.empty ()) {
		_edit_string.clear ();
		show_text ("");
	} else {
		_edit_string = _pre_edit_string;
	}
	_input_string.clear ();
	_editing = true;
	_edit_is_negative = false;
	queue_draw ();
	Zedor2ezu::Keyboard::magic_widget_grab_focus ();
	grab_focus ();
}

// Starts from the text before the edit each time, so a Backspace brings the old characters back.
// The last digit typed goes to the rightmost column and the earlier ones to its left: 1, 2, 3 on a
// timecode go to columns 8, 10 and 11. Returns how many characters at the end to colour as edited,
// separators included, here 12 - 8 = 4. The key handler sees to it that there are no more digits
// than columns.
int
AudioClock::merge_input_and_edit_string ()
{
	_edit_string = _pre_edit_string;
	const size_t k = _input_string.size ();
	if (k == 0) {
		return 0;
	}
	for (size_t i = 0; i < k; ++i) {
		const size_t pos = _insert_map[k - 1 - i];
		if (pos < _edit_string.size ()) {
			_edit_string[pos] = _input_string[i];
		}
	}
	return (int) _edit_string.size () - _insert_map[k - 1];
}

// Colours the last n characters as edited and the rest as plain text; 0 colours none. The stored
// attribute is copied before its range is set, so the original keeps covering the whole text.
void
AudioClock::show_edit_status (int n)
{
	const int len = (int) _edit_string.size ();
	Pango::AttrList attrs;
	if (_foreground_attr) {
		Pango::Attribute fa (pango_attribute_copy (_foreground_attr), false);
		attrs.insert (fa);
	}
	if (_editing_attr) {
		PangoAttribute* ea = pango_attribute_copy (_editing_attr);
		ea->start_index = std::max (0, len - n);
		ea->end_index = len;
		Pango::Attribute a (ea, false);
		attrs.insert (a);
	}
	_editing_attributes = attrs;
	_layout->set_attributes (_editing_attributes);
}

// Column 0 is the sign place and is written again at each key, because the merge has just copied
// the old text over it. A typed minus shows as '-'. If the old value was negative and no minus has
// been typed, '_' shows that the old sign no longer counts.
void
AudioClock::edit_text_changed (int n)
{
	if (!_edit_string.empty ()) {
		if (_edit_is_negative) {
			_edit_string[0] = '-';
		} else if (!_pre_edit_string.empty () && _pre_edit_string[0] == '-') {
			_edit_string[0] = '_';
		} else if (!_insert_map.empty ()) {
			_edit_string[0] = ' ';
		}
	}
	show_edit_status (n);
	show_text (_edit_string);
	queue_draw ();
}

// During an edit this returns true for every key, also for those it has no use for, so that typing
// does not set off key bindings further up.
bool
AudioClock::on_key_press_event (GdkEventKey* ev)
{
	if (!_editing) {
		return false;
	}
	int digit = -1;
	switch (ev->keyval) {
	case GDK_KEY_0: case GDK_KEY_KP_0: digit = 0; break;
	case GDK_KEY_1: case GDK_KEY_KP_1: digit = 1; break;
	case GDK_KEY_2: case GDK_KEY_KP_2: digit = 2; break;
	case GDK_KEY_3: case GDK_KEY_KP_3: digit = 3; break;
	case GDK_KEY_4: case GDK_KEY_KP_4: digit = 4; break;
	case GDK_KEY_5: case GDK_KEY_KP_5: digit = 5; break;
	case GDK_KEY_6: case GDK_KEY_KP_6: digit = 6; break;
	case GDK_KEY_7: case GDK_KEY_KP_7: digit = 7; break;
	case GDK_KEY_8: case GDK_KEY_KP_8: digit = 8; break;
	case GDK_KEY_9: case GDK_KEY_KP_9: digit = 9; break;
	case GDK_KEY_plus:
		end_edit_relative (true);
		return true;
	case GDK_KEY_minus:
	case GDK_KEY_KP_Subtract:
		// A minus typed first on a clock that may go negative is the sign of the new value. In
		// other cases it ends the edit and takes the typed amount from the current value.
		if (_negative_allowed && _input_string.empty ()) {
			_edit_is_negative = true;
			if (_edit_string.empty ()) {
				_edit_string = "-";
			} else {
				_edit_string[0] = '-';
			}
			show_text (_edit_string);
			queue_draw ();
		} else {
			end_edit_relative (false);
		}
		return true;
	case GDK_KEY_Tab:
	case GDK_KEY_Return:
	case GDK_KEY_KP_Enter:
		end_edit (true);
		return true;
	case GDK_KEY_Escape:
		end_edit (false);
		return true;
	case GDK_KEY_BackSpace:
	case GDK_KEY_Delete:
		if (!_input_string.empty ()) {
			_input_string.erase (_input_string.size () - 1);
		}
		break;
	default:
		return true;
	}

	if (digit >= 0) {
		// Every column is filled, so further digits are swallowed.
		if (!_insert_map.empty () && _input_string.size () >= _insert_map.size ()) {
			return true;
		}
		_input_string.push_back ((char) ('0' + digit));
	}

	int n;
	if (_insert_map.empty ()) {
		/* samples: a free number, reformatted */
		if (digit >= 0) {
			_edit_string.push_back ((char) ('0' + digit));
		} else if (!_edit_string.empty ()) {
			_edit_string.erase (_edit_string.size () - 1);
		}
		// Reads the padded text back as a number and pads it again: with 12 on show, a typed 3
		// gives 123, right-aligned as before. When the last digit has been erased, the blanks left
		// over read as 0.
		if (!_edit_string.empty ()) {
			long long v = 0;
			sscanf (_edit_string.c_str (), "%lld", &v);
			char buf[32];
			snprintf (buf, sizeof (buf), " %10lld", v);
			_edit_string = buf;
		}
		n = (int) _edit_string.size ();
	} else {
		n = merge_input_and_edit_string ();
	}
	edit_text_changed (n);
	return true;
}

bool
AudioClock::on_key_release_event (GdkEventKey* ev)
{
	if (!_editing) {
		return false;
	}
	switch (ev->keyval) {
	case GDK_KEY_plus: case GDK_KEY_comma: case GDK_KEY_minus: case GDK_KEY_period:
	case GDK_KEY_0: case GDK_KEY_1: case GDK_KEY_2: case GDK_KEY_3: case GDK_KEY_4:
	case GDK_KEY_5: case GDK_KEY_6: case GDK_KEY_7: case GDK_KEY_8: case GDK_KEY_9:
	case GDK_KEY_KP_Enter: case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_Decimal:
	case GDK_KEY_KP_0: case GDK_KEY_KP_1: case GDK_KEY_KP_2: case GDK_KEY_KP_3: case GDK_KEY_KP_4:
	case GDK_KEY_KP_5: case GDK_KEY_KP_6: case GDK_KEY_KP_7: case GDK_KEY_KP_8: case GDK_KEY_KP_9:
	case GDK_KEY_Tab: case GDK_KEY_Return: case GDK_KEY_Escape:
		return true;
	default:
		return false;
	}
}

// Losing the focus ends the edit and takes or drops the typed value, as chosen at construction.
// end_edit () gives the focus up itself, after it has cleared _editing, so the test keeps the edit
// from being ended twice.
bool
AudioClock::on_focus_out_event (GdkEventFocus* ev)
{
	const bool r = CairoWidget::on_focus_out_event (ev);
	if (_editing) {
		end_edit (_accept_on_focus_out);
	}
	return r;
}

void
AudioClock::drop_focus ()
{
	Zedor2ezu::Keyboard::magic_widget_drop_focus ();
	// The hook may be unset, and it runs when the clock still has the focus, so a focus that has
	// already moved elsewhere is left there.
	if (has_focus () && GUIShell::reset_focus) {
		GUIShell::reset_focus (this);
	}
}

// Cancelling puts the old text back and sends no ValueChanged. Accepting validates the text,
// converts it to samples and sets the value by force, since the typed text has to be replaced by a
// formatted one even when the value is the same. A refused text keeps the edit open and the focus
// here.
void
AudioClock::end_edit (bool accept)
{
	if (!accept) {
		_editing = false;
		_edit_is_negative = false;
		_layout->set_attributes (_normal_attributes);
		show_text (_pre_edit_string);
	} else {
		// An empty text stands for the old value; it would otherwise parse as zero.
		if ((_mode == Seconds || _mode == Samples) && _edit_string.empty ()) {
			_edit_string = _pre_edit_string;
		}
		if (!edit_accepted ()) {
			return;
		}
		// Cleared before the value is set, because set () and set_duration () write no text while
		// an edit is open.
		_editing = false;
		samplepos_t s = 0;
		switch (_mode) {
		case Timecode:
			s = samples_from_timecode_string (_edit_string);
			break;
		case BBT:
			// A length in bars and beats is measured from where the old one started, as the tempo
			// and meter there decide how long it is.
			s = _is_duration ? sample_duration_from_bbt_string (_last_time.position (), _edit_string)
			                 : samples_from_bbt_string (timepos_t (), _edit_string);
			break;
		case MinSec:
			s = samples_from_minsec_string (_edit_string);
			break;
		case Seconds:
			s = samples_from_seconds_string (_edit_string);
			break;
		case Samples:
			s = samples_from_audiosamples_string (_edit_string);
			break;
		}
		_layout->set_attributes (_normal_attributes);
		if (_is_duration) {
			set_duration (timecnt_t (s), true);
		} else {
			set (timepos_t (s), true, false);
		}
		ValueChanged ();
	}
	queue_draw ();
	if (!_editing) {
		drop_focus ();
	}
}

// Takes the typed digits alone as an amount to add to the position or take from it: 100 and then +
// on a timecode clock adds 1 second and 0 frames. The text they were merged into is still
// validated first, so digits that make no valid time are refused.
void
AudioClock::end_edit_relative (bool add)
{
	if (!edit_accepted ()) {
		return;
	}
	const timecnt_t distance = parse_as_distance (_input_string);
	_editing = false;
	_layout->set_attributes (_normal_attributes);
	if (!distance.is_zero ()) {
		const timepos_t p = _last_time.position ();
		// Stays zero when an amount as large as the position, or larger, is taken away and the
		// clock may not go negative.
		timepos_t r;
		if (add) {
			r = p + distance;
		} else if (distance.distance () < p || _negative_allowed) {
			r = p.earlier (distance);
		}
		set (r, true, false);
		ValueChanged ();
	} else {
		/* nothing to add: the value stays as it was */
		show_text (_pre_edit_string);
	}
	_input_string.clear ();
	queue_draw ();
	drop_focus ();
}

/* ---- validation and conversion */

bool
AudioClock::edit_accepted ()
{
	bool ok = true;
	switch (_mode) {
	case Timecode:
		ok = timecode_validate_edit (_edit_string);
		break;
	case BBT:
		ok = bbt_validate_edit (_edit_string);
		break;
	case MinSec:
		ok = minsec_validate_edit (_edit_string);
		break;
	// No check is made for these two: their parsers take the number they can read from the text.
	case Seconds:
	case Samples:
		break;
	}
	if (!ok) {
		/* refused: the old value comes back, editing goes on */
		_edit_string = _pre_edit_string;
		_input_string.clear ();
		show_text (_edit_string);
		show_edit_status (0);
		queue_draw ();
	}
	return ok;
}

bool
AudioClock::timecode_validate_edit (std::string const& str)
{
	if (!_session) {
		return false;
	}
	int hours, mins, secs, frames;
	// The first scan set takes the sign place, so the text must have at least one such character
	// before the hours. The second takes a colon or the semicolon before the frames.
	if (sscanf (str.c_str (), "%*[- _]%d:%d:%d%*[:;]%d", &hours, &mins, &secs, &frames) != 4) {
		return false;
	}
	if (hours < 0) {
		hours = -hours;
		if (!_negative_allowed) {
			return false;
		}
	}
	// The casts turn a negative number into a huge one, so a single comparison covers both ends of
	// the range.
	if ((unsigned) hours > 23 || (unsigned) mins > 59 || (unsigned) secs > 59) {
		return false;
	}
	// The rate is rounded before 1 is taken off: 29.97 frames per second gives 30, so frames 0 to
	// 29 pass.
	if ((unsigned) frames > (unsigned) lrint (_session->timecode_frames_per_second ()) - 1) {
		return false;
	}
	if (_session->timecode_drop_frames ()) {
		// Drop-frame timecode leaves out the numbers 00 and 01 at the start of each minute but
		// every tenth: 00:01:00;00 does not exist, 00:10:00;00 does.
		if (secs == 0 && (mins % 10) != 0 && frames <= 1) {
			return false;
		}
	}
	return true;
}

bool
AudioClock::bbt_validate_edit (std::string& str)
{
	unsigned bars = 1, beats = 1, ticks = 0;
	if (sscanf (str.c_str (), "%u%*c%u%*c%u", &bars, &beats, &ticks) != 3) {
		return false;
	}
	if (ticks > (unsigned) Beats::PPQN) {
		return false;
	}
	// Bars and beats of a position count from 1. Bar 0 is refused, while beat 0 is mended in str
	// itself, which is why the argument is not const: 003|00|0000 goes on as 3|1|0. A duration
	// counts from 0 and skips both tests.
	if (!_is_duration) {
		if (bars == 0) {
			return false;
		}
		if (beats == 0) {
			char buf[128];
			snprintf (buf, sizeof (buf), "%u|%u|%u", bars, 1u, ticks);
			str = buf;
		}
	}
	return true;
}

bool
AudioClock::minsec_validate_edit (std::string const& str)
{
	int hrs, mins, secs, millisecs;
	if (sscanf (str.c_str (), "%d:%d:%d.%d", &hrs, &mins, &secs, &millisecs) != 4) {
		return false;
	}
	return hrs < 24 && hrs >= 0 && mins < 60 && mins >= 0 && secs < 60 && secs >= 0 && millisecs < 1000 && millisecs >= 0;
}

samplepos_t
AudioClock::samples_from_timecode_string (std::string const& str) const
{
	if (!_session) {
		return 0;
	}
	Timecode::Time tc;
	int hours, mins, secs, frames;
	if (sscanf (str.c_str (), "%*[- _]%d:%d:%d%*[:;]%d", &hours, &mins, &secs, &frames) != 4) {
		ZELT::error << string_compose (_("programming error: %1 %2"), "badly formatted timecode clock string", str) << endmsg;
		return 0;
	}
	// The sign is kept out of tc and put on the resulting sample at the end, so the conversion
	// works on the magnitude.
	tc.hours = std::abs (hours);
	tc.minutes = mins;
	tc.seconds = secs;
	tc.frames = frames;
	tc.rate = _session->timecode_frames_per_second ();
	tc.drop = _session->timecode_drop_frames ();
	samplepos_t sample = 0;
	_session->timecode_to_sample (tc, sample, false, false);
	return _edit_is_negative ? -sample : sample;
}

// Reads three numbers with any one character between them. As a duration they are an offset
// measured from at, because its length depends on the tempo and meter there. As a position they
// are looked up in the map, and at is not used. A text that does not hold three numbers, such as
// the dashes of a clock that is off, gives 0.
samplepos_t
AudioClock::bbt_parse (std::string const& str, bool duration, timepos_t const& at) const
{
	if (!_session) {
		return 0;
	}
	unsigned bars = 1, beats = 1, ticks = 0;
	if (sscanf (str.c_str (), "%u%*c%u%*c%u", &bars, &beats, &ticks) != 3) {
		return 0;
	}
	TempoMap::SharedPtr tmap = TempoMap::use ();
	if (duration) {
		return sample_count (timepos_t (tmap->bbt_duration_at (at, BBT_Offset (bars, beats, ticks)).distance ()));
	}
	return sample_count (timepos_t::from_superclock (tmap->superclock_at (BBT_Argument (BBT_Time (bars, beats, ticks)))));
}

samplepos_t
AudioClock::samples_from_bbt_string (timepos_t const& pos, std::string const& str) const
{
	return bbt_parse (str, false, pos);
}

samplepos_t
AudioClock::sample_duration_from_bbt_string (timepos_t const& pos, std::string const& str) const
{
	return bbt_parse (str, true, pos);
}

samplepos_t
AudioClock::samples_from_minsec_string (std::string const& str) const
{
	if (!_session) {
		return 0;
	}
	int hrs, mins, secs, millisecs;
	if (sscanf (str.c_str (), "%d:%d:%d.%d", &hrs, &mins, &secs, &millisecs) != 4) {
		ZELT::error << string_compose (_("programming error: %1 %2"), "badly formatted minsec clock string", str) << endmsg;
		return 0;
	}
	/* whole samples: a float of hours of samples cannot hold a millisecond; a
	 * typed minus makes the whole value negative, not only its hours */
	const int64_t r = _session->sample_rate ();
	const bool negative = _edit_is_negative || (!str.empty () && str[0] == '-') || hrs < 0;
	// 00:01:30.500 at a rate of 48000 is 90 * 48000 + 24000 = 4344000. The hours go in by
	// magnitude, since the sign has been worked out above.
	const int64_t v = ((int64_t) std::abs (hrs) * 3600 + mins * 60 + secs) * r + (int64_t) llrint (r * millisecs * 0.001);
	return negative ? -v : v;
}

samplepos_t
AudioClock::samples_from_seconds_string (std::string const& str) const
{
	if (!_session) {
		return 0;
	}
	/* the sign place first, then the number; double precision keeps the tenths */
	std::string num = str;
	bool negative = _edit_is_negative;
	// The first column may hold the sign, the underscore that took the place of one, or padding. A
	// minus right before the digits is left for sscanf and comes out as f < 0.
	if (!num.empty () && (num[0] == '-' || num[0] == '_' || num[0] == ' ')) {
		negative = negative || num[0] == '-';
		num = num.substr (1);
	}
	double f = 0;
	sscanf (num.c_str (), "%lf", &f);
	// The magnitude is converted and the sign put on once, so a minus found in both places does
	// not cancel itself: -1.5 at a rate of 48000 gives -72000.
	const samplepos_t s = (samplepos_t) (std::fabs (f) * _session->sample_rate ());
	return (negative || f < 0) ? -s : s;
}

samplepos_t
AudioClock::samples_from_audiosamples_string (std::string const& str) const
{
	if (!_session) {
		return 0;
	}
	long long v = 0;
	sscanf (str.c_str (), "%lld", &v);
	return v;
}

timecnt_t
AudioClock::parse_as_distance (std::string const& instr)
{
	switch (_mode) {
	case Timecode:
		return parse_as_timecode_distance (instr);
	case MinSec:
		return parse_as_minsec_distance (instr);
	case Seconds:
		return parse_as_seconds_distance (instr);
	case Samples:
		return parse_as_samples_distance (instr);
	case BBT:
		return parse_as_bbt_distance (instr);
	}
	return timecnt_t ();
}

namespace {

/* splits typed digits from the right into groups of the given widths (the
 * rightmost group first); the last group takes what is left */
std::vector<int>
split_digits (std::string const& s, std::vector<int> const& widths)
{
	// 12345 with the widths 2, 2, 2, 2 gives 45, 23, 1 and a 0 filled in for the group without
	// digits. The result has one entry for each width, so callers can index it without a test.
	std::vector<int> out;
	int end = (int) s.size ();
	for (size_t g = 0; g < widths.size () && end > 0; ++g) {
		const int w = (g + 1 == widths.size ()) ? end : std::min (widths[g], end);
		out.push_back (atoi (s.substr (end - w, w).c_str ()));
		end -= w;
	}
	while (out.size () < widths.size ()) {
		out.push_back (0);
	}
	return out;
}

} // namespace

// More than 8 digits are turned down, so the hours get two at most. At a rate of 48000 and 25
// frames per second, 112 is 1 second and 12 frames: 48000 + 48000 * 12 / 25 = 71040 samples.
timecnt_t
AudioClock::parse_as_timecode_distance (std::string const& str)
{
	if (!_session || str.empty () || str.size () > 8) {
		return timecnt_t ();
	}
	std::vector<int> f = split_digits (str, { 2, 2, 2, 2 });
	const double r = sample_rate ();
	const int64_t whole = (int64_t) llrint (r) * ((int64_t) f[3] * 3600 + f[2] * 60 + f[1]);
	const int64_t frames = (int64_t) llrint (r * f[0] / _session->timecode_frames_per_second ());
	return timecnt_t (whole + frames);
}

timecnt_t
AudioClock::parse_as_minsec_distance (std::string const& str)
{
	if (!_session || str.empty () || str.size () > 9) {
		return timecnt_t ();
	}
	std::vector<int> f = split_digits (str, { 3, 2, 2, 2 });
	const int64_t r = (int64_t) llrint (sample_rate ());
	// 1500 is 1 second and 500 milliseconds, at a rate of 48000 that is 48000 + 48 * 500 = 72000
	// samples.
	return timecnt_t (r * ((int64_t) f[3] * 3600 + f[2] * 60 + f[1]) + (r / 1000) * f[0]);
}

timecnt_t
AudioClock::parse_as_seconds_distance (std::string const& str)
{
	/* the digits as the text shows them: the last one is the tenths */
	if (!_session || str.empty ()) {
		return timecnt_t ();
	}
	long long v = 0;
	sscanf (str.c_str (), "%lld", &v);
	// 15 stands for 1.5 seconds: 15 * 48000 / 10 = 72000 samples at a rate of 48000.
	return timecnt_t ((samplepos_t) llrint (v * sample_rate () / 10.0));
}

timecnt_t
AudioClock::parse_as_samples_distance (std::string const& str)
{
	// The digits are the sample count itself, so neither a rate nor a session is needed.
	long long v = 0;
	sscanf (str.c_str (), "%lld", &v);
	return timecnt_t ((samplepos_t) v);
}

timecnt_t
AudioClock::parse_as_bbt_distance (std::string const& str)
{
	/* the digits as the text shows them: ticks (4), beats (2), bars (the rest) */
	if (!_session || str.empty () || str.size () > 9) {
		return timecnt_t ();
	}
	std::vector<int> f = split_digits (str, { 4, 2, 3 });
	TempoMap::SharedPtr tmap = TempoMap::use ();
	const timepos_t at = _last_time.position ();
	// 10000 is 1 beat and 0 ticks. Its length is measured at the current position, which is where
	// the amount gets added or taken away.
	return tmap->bbt_duration_at (at, BBT_Offset (f[2], f[1], f[0]));
}

/* ---- pointer */

AudioClock::Field
AudioClock::index_to_field (int index) const
{
	// The cut-offs also place the separators. Timecode gives each one to the field on its left,
	// MinSec and Seconds to the field on its right; in BBT the first goes to the bars and the
	// second to the ticks. They follow the columns the formatters write.
	switch (_mode) {
	case Timecode:
		if (index < 4) return TimecodeHours;
		if (index < 7) return TimecodeMinutes;
		if (index < 10) return TimecodeSeconds;
		return TimecodeFrames;
	case BBT:
		if (index < 5) return BBTBars;
		if (index < 7) return BBTBeats;
		return BBTTicks;
	case MinSec:
		if (index < 3) return MinSecHours;
		if (index < 6) return MinSecMinutes;
		if (index < 9) return MinSecSeconds;
		return MinSecMilliseconds;
	case Seconds:
		if (index < 10) return SecondsWhole;
		return SecondsTenths;
	case Samples:
		return SamplesAll;
	}
	return NoField;
}

// Turns a point in the widget into one relative to the centred text and then into Pango units.
// Pango reports a point outside the text by returning false; 99 lies past the clock's texts and
// stands for that case.
AudioClock::Field
AudioClock::field_at (double x, double y) const
{
	const int lx = (int) (x - (get_width () - _layout_width) / 2);
	const int ly = (int) (y - (get_height () - _layout_height) / 2);
	int index, trailing;
	if (!_layout->xy_to_index (lx * PANGO_SCALE, ly * PANGO_SCALE, index, trailing)) {
		index = 99;
	}
	return index == 99 ? NoField : index_to_field (index);
}

// The amount that one pixel of a drag or one scroll event changes the field by. A bar has no fixed
// length, so it is measured at pos. Beats and ticks are returned as musical time and not as
// samples.
timecnt_t
AudioClock::get_incremental_step (Field field, timepos_t const& pos)
{
	const double r = sample_rate ();
	switch (field) {
	case TimecodeHours:
	case MinSecHours:
		return timecnt_t ((samplepos_t) floor (r * 3600.0));
	case TimecodeMinutes:
	case MinSecMinutes:
		return timecnt_t ((samplepos_t) floor (r * 60.0));
	case TimecodeSeconds:
	case MinSecSeconds:
	case SecondsWhole:
		return timecnt_t ((samplepos_t) r);
	case TimecodeFrames:
		return timecnt_t ((samplepos_t) floor (r / (_session ? _session->timecode_frames_per_second () : 30.0)));
	case MinSecMilliseconds:
		return timecnt_t ((samplepos_t) floor (r * 0.001));
	case SecondsTenths:
		return timecnt_t ((samplepos_t) (float) (r * 0.1f));
	case SamplesAll:
		return timecnt_t ((samplepos_t) 1);
	case BBTBars:
		return TempoMap::use ()->bbt_duration_at (pos, BBT_Offset (1, 0, 0));
	case BBTBeats:
		return timecnt_t (Beats (1, 0));
	case BBTTicks:
		return timecnt_t (Beats (0, 1));
	default:
		ZELT::error << string_compose (_("programming error: %1"), "attempt to get samples from non-text field!") << endmsg;
		return timecnt_t ();
	}
}

bool
AudioClock::on_button_press_event (GdkEventButton* ev)
{
	if (!_session || recording ()) {
		return true;
	}
	if (ev->button != 1) {
		return false;
	}
	if (!_editable || _off) {
		return true;
	}
	_drag_field = field_at (ev->x, ev->y);
	_dragging = true;
	// The grab keeps the motion events and the release coming here when the pointer leaves the
	// widget, as it soon does in a vertical drag.
	gdk_pointer_grab (ev->window, false, GdkEventMask (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK), nullptr, nullptr, ev->time);
	_drag_accum = 0;
	_drag_start_y = ev->y;
	_drag_y = ev->y;
	return true;
}

bool
AudioClock::on_button_release_event (GdkEventButton* ev)
{
	if (!_session || recording ()) {
		return true;
	}
	if (_editable && !_off && _dragging) {
		gdk_pointer_ungrab (GDK_CURRENT_TIME);
		_dragging = false;
		// A release more than one pixel above or below the press was a drag and ends here;
		// otherwise it was a click, and the left button opens the text for typing. Sideways
		// movement does not count, since a drag works on y alone.
		if (ev->y > _drag_start_y + 1 || ev->y < _drag_start_y - 1 ||
		    Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::TertiaryModifier)) {
			return true;
		}
		if (ev->button == 1) {
			start_edit (NoField);
		}
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (!_ops_menu) {
			build_ops_menu ();
		}
		_ops_menu->popup (ev->button, ev->time);
		return true;
	}
	return false;
}

// Each event is worth the pixels moved since the one before, at one step of the field per pixel: 3
// pixels up on the seconds add 3 seconds. y grows downwards, so a positive amount lowers the
// value.
bool
AudioClock::on_motion_notify_event (GdkEventMotion* ev)
{
	if (_editing || !_session || !_dragging || recording ()) {
		return false;
	}
	_drag_accum += ev->y - _drag_y;
	_drag_y = ev->y;
	if (_drag_accum == 0) {
		return true;
	}
	const timepos_t p = _last_time.position ();
	const timecnt_t one = get_incremental_step (_drag_field, p);
	const int64_t px = (int64_t) fabs (_drag_accum);
	const timecnt_t step = timecnt_t (timepos_t::from_superclock (one.superclocks () * px), p);
	// A step longer than one beat asks for rounding to a bar, which format_by_mode () does in BBT
	// alone.
	const bool bar_step = timecnt_t (Beats (1, 0)) < step;
	if (_drag_accum > 0) {
		if (_is_duration) {
			// A length shorter than the step is left as it is, so a drag cannot make a duration
			// negative. A position in the same case goes to zero.
			const timecnt_t cur = current_duration (timepos_t ());
			if (!step.is_zero () && !(cur < step)) {
				set_duration (cur - step, false);
			}
		} else if (!step.is_zero () && step.distance () < p) {
			set (p.earlier (step), false, bar_step);
		} else {
			set (timepos_t (), false, false);
		}
	} else {
		if (_is_duration) {
			set_duration (current_duration (timepos_t ()) + step, false);
		} else {
			set (p + step, false, bar_step);
		}
	}
	_drag_accum = 0;
	ValueChanged ();
	return true;
}

bool
AudioClock::on_scroll_event (GdkEventScroll* ev)
{
	if (_editing || !_session || !_editable || _off || recording ()) {
		return false;
	}
	const Field f = field_at (ev->x, ev->y);
	if (f == NoField) {
		return false;
	}
	const timepos_t p = _last_time.position ();
	timecnt_t step = get_incremental_step (f, p);
	const bool ten = Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier);
	if (ten) {
		// The product is taken in superclocks, so ten bars or beats become a fixed length of time
		// counted from p.
		step = timecnt_t (timepos_t::from_superclock (step.superclocks () * 10), p);
	}
	const bool bar_step = timecnt_t (Beats (1, 0)) < step;
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		if (!step.is_zero ()) {
			if (_is_duration) {
				set_duration (current_duration (timepos_t ()) + step, true);
			} else {
				set (p + step, true, bar_step);
			}
			ValueChanged ();
		}
		return true;
	case GDK_SCROLL_DOWN:
		// A duration that would turn negative stays as it is. A position stops at zero, or goes
		// below it when the clock allows negative values.
		if (!step.is_zero ()) {
			if (_is_duration) {
				const timecnt_t d = current_duration (timepos_t ()) - step;
				if (!d.distance ().is_negative ()) {
					set_duration (d, true);
				}
			} else if (!_negative_allowed && p < step.distance ()) {
				set (timepos_t (), true, false);
			} else {
				set (p.earlier (step), true, bar_step);
			}
			ValueChanged ();
		}
		return true;
	default:
		return false;
	}
}

bool
AudioClock::on_enter_notify_event (GdkEventCrossing* ev)
{
	if (UIConfiguration::instance ().get_widget_prelight () && _editable && !_off) {
		_hovering = true;
		set_dirty ();
	}
	return CairoWidget::on_enter_notify_event (ev);
}

bool
AudioClock::on_leave_notify_event (GdkEventCrossing* ev)
{
	// Cleared without a look at the setting, so that switching the highlight off while the pointer
	// is inside cannot leave the flag set.
	_hovering = false;
	if (UIConfiguration::instance ().get_widget_prelight ()) {
		set_dirty ();
	}
	return CairoWidget::on_leave_notify_event (ev);
}

// on_button_release_event () calls this while there is no menu and then keeps the result, so the
// choice of entries below is made at that moment. The items are managed and go with the menu.
// Their callbacks hold this, and the destructor deletes the menu along with the clock.
void
AudioClock::build_ops_menu ()
{
	delete _ops_menu;
	_ops_menu = new Gtk::Menu;
	_ops_menu->set_name ("VelmorContextMenu");
	auto add = [this] (std::string const& label, std::function<void ()> f) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (label));
		mi->signal_activate ().connect (f);
		_ops_menu->append (*mi);
	};
	add (_("Timecode"), [this] () { set_mode (Timecode); });
	add (_("Bars:Beats"), [this] () { set_mode (BBT); });
	add (_("Minutes:Seconds"), [this] () { set_mode (MinSec); });
	add (_("Seconds"), [this] () { set_mode (Seconds); });
	add (_("Samples"), [this] () { set_mode (Samples); });
	if (_editable && !_off && !_is_duration && !_follows_playhead) {
		_ops_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
		add (_("Set from Playhead"), [this] () { set_from_playhead (); });
		add (_("Locate to This Time"), [this] () { locate (); });
	}
	_ops_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	add (_("Copy to clipboard"), [this] () { copy_text_to_clipboard (); });
	_ops_menu->show_all ();
}

void
AudioClock::copy_text_to_clipboard () const
{
	// During an edit the text on show is half typed, so the one from before the edit is copied.
	// Leading blanks are cut but a minus stays, and a text of blanks leaves the clipboard as it
	// was.
	const std::string t = _editing ? _pre_edit_string : std::string (_layout->get_text ());
	const size_t first = t.find_first_not_of (' ');
	if (first == std::string::npos) {
		return;
	}
	Gtk::Clipboard::get (GDK_SELECTION_CLIPBOARD)->set_text (t.substr (first));
}

void
AudioClock::set_from_playhead ()
{
	if (!_session) {
		return;
	}
	set (timepos_t (_session->transport_sample ()), false, false);
	// Sent also when the playhead is where the clock already stands and set () has returned early.
	ValueChanged ();
}

void
AudioClock::locate ()
{
	// A duration has no place on the timeline to go to. The test is needed here as well as in the
	// menu, which is kept while the clock may change its kind.
	if (!_session || _is_duration || recording ()) {
		return;
	}
	_session->request_locate (sample_count (_last_time.position ()), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
}

/* ---- session */

void
AudioClock::set_session (VELMOR::Session* s)
{
	// The base class has to take the session first, since everything below and the formatters read
	// _session.
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	// The setting is in seconds; times the rate it is the sample position from which values show
	// as out of bounds. Below 1 the limit stays what it was, at first the greatest audio time.
	const int64_t limit = UIConfiguration::instance ().get_clock_display_limit ();
	if (limit >= 1) {
		_limit_pos = timepos_t ((samplepos_t) (limit * _session->sample_rate ()));
	}
	VELMOR::Config->ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&AudioClock::session_configuration_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());
	_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&AudioClock::session_configuration_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());

	XMLNode* node = _session->extra_xml ("ClockModes");
	// The modes saved with the session come first; the GUI hook is asked when the session has
	// none, and may be unset.
	if (!node && GUIShell::clock_mode_settings) {
		node = GUIShell::clock_mode_settings ();
	}
	if (node) {
		for (auto child : node->children ()) {
			std::string name;
			if (!child->get_property ("name", name) || name != _name) {
				continue;
			}
			std::string mode;
			if (child->get_property ("mode", mode)) {
				// If reading the name throws, the entry's mode is passed over and the clock keeps
				// the mode it has.
				try {
					set_mode ((Mode) ZELT::EnumWriter::instance ().read (typeid (Mode).name (), mode));
				} catch (...) {
				}
			}
			std::string on;
			bool onv;
			if (child->get_property ("on", on) && ZELT::string_to_bool (on, onv)) {
				const bool was = _off;
				_off = !onv;
				if (was != _off) {
					redisplay_forced ();
				}
			}
			// The first entry with this clock's name decides; later ones are not looked at.
			break;
		}
	}
	// Needed also when no entry matched, because nothing could be formatted while there was no
	// session.
	redisplay_forced ();
}

void
AudioClock::session_configuration_changed (std::string p)
{
	/* a timecode clock counts frames at the session's rate: a frame kept from
	 * the old rate (29 of 30 after a change to 25 fps) would be no frame at all */
	if (p == "timecode-format" && _mode == Timecode) {
		redisplay_forced ();
		return;
	}
	// A clock that may go negative follows the change of frame rate above, but not the sync and
	// offset changes below.
	if (_negative_allowed) {
		return;
	}
	// The sync source is shown on the info buttons, which the formatters fill again.
	if (p == "sync-source" || p == "external-sync") {
		redisplay_forced ();
	} else if ((p == "timecode-offset" || p == "timecode-offset-negative") && _mode == Timecode) {
		redisplay_forced ();
	}
}

void
AudioClock::tempo_map_changed ()
{
	// A position keeps its time and may get other bars and beats. A duration in BBT keeps its bars
	// and beats instead: they are read back from the text and get the length they have in the new
	// map, measured from time zero.
	redisplay_forced ();
}
