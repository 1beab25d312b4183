/*
 * Converts between the option's timecode text and the clock's sample position, using the session's
 * frame rate both ways. Loading runs under a guard, so that a value set from the option is not
 * saved again.
 */
#include <cmath>

#include "temporal/timecode.h"

#include "velmor/session/session.h"

#include "preferences/options/clock_option.h"

ClockOption::ClockOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
	, _label (name + ":")
	, _clock ("timecode-offset", true, "", true, false, true, false)
{
	_label.set_alignment (0, 0.5);
	_label.set_name ("OptionsLabel");
	_clock.ValueChanged.connect (sigc::mem_fun (*this, &ClockOption::save_clock_time));
}

void
ClockOption::set_session (VELMOR::Session* s)
{
	_session = s;
	if (s) {
		_clock.set_session (s);
	}
}

void
ClockOption::set_state_from_config ()
{
	if (!_session) {
		return;
	}
	Filling f (*this);
	Timecode::Time TC;
	if (!Timecode::parse_timecode_format (_get ? _get () : std::string (), TC)) {
		/* an unreadable text: the clock keeps what it shows */
		return;
	}
	// The session's rate and drop setting replace the parsed ones, since they decide how many
	// samples a frame lasts.
	TC.rate = _session->timecode_frames_per_second ();
	TC.drop = _session->timecode_drop_frames ();
	VELMOR::samplepos_t when;
	_session->timecode_to_sample (TC, when, false, false);
	// The sign is applied after the conversion: a negative one-second offset at 48000 Hz gives
	// 48000, then -48000.
	if (TC.negative) {
		when = -when;
	}
	_clock.set (Temporal::timepos_t (when), true);
}

void
ClockOption::save_clock_time ()
{
	if (!_session || !_set || _filling) {
		return;
	}
	Timecode::Time TC;
	_session->sample_to_timecode (_clock.last_when ().samples (), TC, false, false);
	_set (Timecode::timecode_format_time (TC));
}

void
ClockOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_clock);
}
