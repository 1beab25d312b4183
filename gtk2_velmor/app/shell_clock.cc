/*
 * Keeps a sample position and shows it as label text in the chosen mode. Changes of position,
 * mode, session or the off switch all end in redisplay, which takes the rates from the session and
 * leaves the text to the static format function. Each clock also enters itself in a shared list
 * for as long as it lives.
 */
#include <cmath>
#include <cstdio>

#include "velmor/session/session.h"
#include "temporal/timecode.h"

#include "app/program.h"
#include "app/shell_clock.h"

using namespace std;

std::vector<ShellClock*> ShellClock::clocks;

ShellClock::ShellClock (std::string const& clock_name, std::string const& widget_name)
	: _name (clock_name)
	, _mode (Timecode)
	, _off (false)
	, _last (0)
	, _shown_once (false)
{
	set_name (widget_name);
	clocks.push_back (this);
	redisplay ();
}

ShellClock::~ShellClock ()
{
	// The list holds plain pointers, so a clock must leave it before it is gone. Each is entered
	// once, and the loop has to stop after erasing because the iterator is no longer valid.
	for (auto i = clocks.begin (); i != clocks.end (); ++i) {
		if (*i == this) {
			clocks.erase (i);
			break;
		}
	}
}

void
ShellClock::set_session (VELMOR::Session* s)
{
	// Comes first because redisplay reads _session for its rates.
	SessionHandlePtr::set_session (s);
	redisplay ();
}

void
ShellClock::set (Temporal::timepos_t const& when, bool force, bool /*round_to_beat*/)
{
	VELMOR::samplepos_t s = when.samples ();
	// Skipping an unchanged position leaves no stale text, as the other setters redraw by
	// themselves; `force` redraws regardless.
	if (!force && _shown_once && s == _last) {
		return;
	}
	_last = s;
	redisplay ();
}

void
ShellClock::set_mode (Mode m)
{
	_mode = m;
	redisplay ();
}

void
ShellClock::set_off (bool yn)
{
	_off = yn;
	redisplay ();
}

void
ShellClock::set_active (bool yn)
{
	set_state (yn ? Gtk::STATE_ACTIVE : Gtk::STATE_NORMAL);
}

std::string
ShellClock::format (Mode mode, VELMOR::samplepos_t pos, double rate, double fps)
{
	char buf[64];
	const bool negative = pos < 0;
	const VELMOR::samplepos_t a = negative ? -pos : pos;
	const char* sign = negative ? "-" : " ";

	// Guards the divisions below, as callers can pass any rate to this static function.
	if (rate <= 0) {
		rate = 48000;
	}

	switch (mode) {
		case Samples:
			snprintf (buf, sizeof (buf), "%s%lld", sign, (long long) a);
			break;
		case Seconds:
			snprintf (buf, sizeof (buf), "%s%.1f", sign, a / rate);
			break;
		case MinSec: {
			// Hours and then minutes are taken off: 3723.5 seconds give 1 hour, 2 minutes and 3.5
			// seconds, shown as 01:02:03.500.
			double secs = a / rate;
			long hrs = (long) (secs / 3600.0);
			secs -= hrs * 3600.0;
			long mins = (long) (secs / 60.0);
			secs -= mins * 60.0;
			snprintf (buf, sizeof (buf), "%s%02ld:%02ld:%06.3f", sign, hrs, mins, secs);
			break;
		}
		case BBT: {
			/* 120 beats per minute, four beats to the bar, 1920 ticks per beat */
			const double beats = a / rate * 2.0;
			// At 48000, sample 60000 is 1.25 seconds or 2.5 beats: whole is 2 and ticks 960, shown
			// as 001|03|0960, since bars and beats count from one.
			const long whole = (long) floor (beats);
			const long ticks = (long) floor ((beats - whole) * 1920.0);
			snprintf (buf, sizeof (buf), "%s%03ld|%02ld|%04ld", sign, whole / 4 + 1, whole % 4 + 1, ticks);
			break;
		}
		case Timecode:
		default: {
			if (fps <= 0) {
				fps = 30;
			}
			const double secs = a / rate;
			long whole = (long) floor (secs);
			// The fraction of a second is rounded down to a frame: 3723.5 seconds at 30 frames per
			// second show as 01:02:03:15.
			long frames = (long) floor ((secs - whole) * fps);
			snprintf (buf, sizeof (buf), "%s%02ld:%02ld:%02ld:%02ld", sign, whole / 3600, (whole / 60) % 60, whole % 60, frames);
			break;
		}
	}
	return buf;
}

void
ShellClock::redisplay ()
{
	_shown_once = true;
	// Only the text is blanked; _last and _mode go on being updated, so switching the clock on
	// again shows the current position.
	if (_off) {
		set_text ("");
		return;
	}
	double rate = 48000;
	double fps = 30;
	if (_session) {
		rate = _session->nominal_sample_rate ();
		fps = _session->timecode_frames_per_second ();
	}
	set_text (format (_mode, _last, rate, fps));
}
