/*
 * Draws a short text on a veil beside the pointer, and formats positions and durations in the
 * primary clock's mode. Text and placement are separate: set, set_time and set_duration change the
 * words and the veil's size, whereas show puts the group at the last pointer position plus the
 * offset and raises it. The items ignore events, so the text does not take the pointer from what
 * lies under it. hide resets the offset, so a custom one lasts only until then.
 */
#include <cinttypes>
#include <cstdio>

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "temporal/tempo_map.h"
#include "temporal/timecode.h"

#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "shared_widgets/audio_clock.h"
#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/context/editing_context.h"
#include "editing/drags/verbose_cursor.h"

using namespace VelmorCanvas;

VerboseCursor::VerboseCursor (EditingContext& e, Canvas& c)
	: _editor (e)
	, _canvas (c)
	, _offset (10, 10)
	, _visible (false)
{
	_group = new Container (c.root ());
	_group->set_name ("verbose cursor");
	_group->set_ignore_events (true);
	_background = new Rectangle (_group, Rect (0, 0, 10, 10));
	_background->set_ignore_events (true);
	_label = new Text (_group);
	_label->set_name ("verbose canvas cursor");
	_label->set_font_description (VELMOR_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_larger_bold_font_name ()));
	_label->set_position (Duple (3, 1));
	_label->set_ignore_events (true);
	// Runs once the label and the background exist, as it colours both; the connection below
	// repeats it whenever the colours change.
	color_handler ();
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &VerboseCursor::color_handler));
	_group->hide ();
}

VerboseCursor::~VerboseCursor ()
{
	// The background and the label were created inside the group, which is the one item deleted
	// here.
	delete _group;
}

uint32_t
VerboseCursor::text_color () const
{
	return UIConfiguration::instance ().color_mod ("verbose canvas cursor", "verbose canvas cursor");
}

void
VerboseCursor::color_handler ()
{
	const uint32_t c = text_color ();
	_label->set_color (c);
	/* a veil of the opposite brightness keeps the text readable over waveforms */
	_background->set_fill_color (Zedor2ezu::change_alpha (Zedor2ezu::contrasting_text_color (c), 0.75));
	_background->set_outline_color (Zedor2ezu::change_alpha (c, 0.5));
}

int
VerboseCursor::clock_mode ()
{
	// The hook may be unset; timecode stands in then.
	return GUIShell::primary_clock_mode ? GUIShell::primary_clock_mode () : GUIShell::ClockTimecode;
}

std::string
VerboseCursor::time_text (int mode, VELMOR::Session& s, VELMOR::samplepos_t pos)
{
	char buf[128];
	switch (mode) {
	case GUIShell::ClockTimecode: {
		Timecode::Time tc;
		s.timecode_time (pos, tc);
		snprintf (buf, sizeof (buf), "%s", Timecode::timecode_format_time (tc).c_str ());
		break;
	}
	case GUIShell::ClockBBT: {
		const Temporal::BBT_Time bbt = Temporal::TempoMap::use ()->bbt_at (Temporal::timepos_t (pos));
		snprintf (buf, sizeof (buf), "%02u|%02u|%02u", (unsigned) bbt.bars, (unsigned) bbt.beats, (unsigned) bbt.ticks);
		break;
	}
	case GUIShell::ClockMinSec:
		AudioClock::print_minsec (pos, buf, sizeof (buf), (float) s.sample_rate (), 3);
		break;
	case GUIShell::ClockSeconds:
		// One decimal is shown: 72000 samples at a rate of 48000 read 1.5.
		snprintf (buf, sizeof (buf), "%.1f", (float) pos / (float) s.sample_rate ());
		break;
	default:
		snprintf (buf, sizeof (buf), "%" PRIi64, (int64_t) pos);
		break;
	}
	return buf;
}

std::string
VerboseCursor::duration_text (int mode, VELMOR::Session& s, VELMOR::samplepos_t start, VELMOR::samplepos_t end)
{
	const VELMOR::samplecnt_t d = end - start;
	char buf[128];
	switch (mode) {
	case GUIShell::ClockTimecode: {
		Timecode::Time tc;
		s.timecode_duration (d, tc);
		snprintf (buf, sizeof (buf), "%s", Timecode::timecode_format_time (tc).c_str ());
		break;
	}
	case GUIShell::ClockBBT: {
		/* bars, beats and ticks between the two, borrowing as on paper: a
		 * beat is its ticks, a bar the beats of the meter at the start */
		Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::use ();
		const int divisions = tm->metric_at (Temporal::timepos_t (start)).divisions_per_bar ();
		const Temporal::BBT_Time sb = tm->bbt_at (Temporal::timepos_t (start));
		const Temporal::BBT_Time eb = tm->bbt_at (Temporal::timepos_t (end));
		int32_t end_bars = eb.bars;
		int32_t ticks = eb.ticks - sb.ticks;
		int32_t beats = eb.beats - sb.beats;
		// Ticks borrow before beats, since that borrow can itself push the beats below zero. From
		// 2|3|10 to 4|1|10 at four beats a bar, the beats come to -2, become 2 and take one bar,
		// giving 01|02|00.
		if (ticks < 0) {
			ticks += Temporal::ticks_per_beat;
			--beats;
		}
		if (beats < 0) {
			beats += divisions;
			--end_bars;
		}
		snprintf (buf, sizeof (buf), "%02u|%02u|%02u", (unsigned) (end_bars - sb.bars), (unsigned) beats, (unsigned) ticks);
		break;
	}
	case GUIShell::ClockMinSec:
		AudioClock::print_minsec (d, buf, sizeof (buf), (float) s.sample_rate (), 3);
		break;
	case GUIShell::ClockSeconds:
		snprintf (buf, sizeof (buf), "%.1f", (float) d / (float) s.sample_rate ());
		break;
	default:
		snprintf (buf, sizeof (buf), "%" PRIi64, (int64_t) d);
		break;
	}
	return buf;
}

void
VerboseCursor::set (std::string const& t)
{
	_text = t;
	_label->set (t);
	const Rect r = _label->bounding_box ();
	// The veil follows the text's size: the label sits at (3, 1), so 6 and 2 extra leave the same
	// margin on opposite sides.
	_background->set (Rect (0, 0, r.width () + 6, r.height () + 2));
}

void
VerboseCursor::set_time (VELMOR::samplepos_t s)
{
	// Without a session there is no sample rate or timecode to format with, and the previous text
	// stays.
	if (VELMOR::Session* sess = _editor.session ()) {
		set (time_text (clock_mode (), *sess, s));
	}
}

void
VerboseCursor::set_duration (VELMOR::samplepos_t start, VELMOR::samplepos_t end)
{
	if (VELMOR::Session* sess = _editor.session ()) {
		set (duration_text (clock_mode (), *sess, start, end));
	}
}

void
VerboseCursor::set_position (double x, double y)
{
	/* on the canvas even near its right and bottom edges */
	const double w = _editor.visible_canvas_width ();
	// A room of 200 by 50 is kept for the text, whatever its real size. On a canvas 1000 wide, x
	// stops at 800. One narrower than 200 makes x negative, which the next test turns into 0, so
	// the two tests must keep this order.
	if (w > 0 && x > w - 200) {
		x = w - 200;
	}
	if (x < 0) {
		x = 0;
	}
	const double h = _editor.visible_canvas_height ();
	if (h > 0 && y > h - 50) {
		y = h - 50;
	}
	if (y < 0) {
		y = 0;
	}
	_group->set_position (Duple (x, y));
}

void
VerboseCursor::set_offset (Duple const& d)
{
	// Takes effect at the next show; a text already on the canvas does not move.
	_offset = d;
}

void
VerboseCursor::show ()
{
	const Duple p = _canvas.last_pointer ();
	set_position (p.x + _offset.x, p.y + _offset.y);
	_group->raise_to_top ();
	_group->show ();
	_visible = true;
}

void
VerboseCursor::hide ()
{
	_group->hide ();
	_group->lower_to_bottom ();
	_offset = Duple (10, 10);
	_visible = false;
}
