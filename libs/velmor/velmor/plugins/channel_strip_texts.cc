/*
 * Turns the value of a strip control into the text shown for it. for_port () picks a formatter by
 * plug-in id and port name and returns it as a function that the caller keeps and calls with each
 * value. Ports that carry a knob position go through the library's laws first; ports that already
 * carry Hz, dB or ms go straight to the public formatting methods. Both paths end in the same few
 * formats, so equal quantities read alike across the strip.
 */
#include "velmor/plugins/channel_strip_texts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

/* the channel-strip library's own laws: knob positions and what they stand for */
#include "console_laws.h"

#include "velmor/control/automation_control.h"
#include "velmor/plugins/channel_strip.h"

using namespace VELMOR;
namespace laws = miltrave::laws;

namespace {

typedef std::function<std::string (double)> Text;

std::string
printed (char const* fmt, double v)
{
	char buf[64];
	// snprintf stops at the size of the buffer, so an overlong text is cut short and not written
	// past its end.
	snprintf (buf, sizeof (buf), fmt, v);
	return buf;
}

/* the modelled strip's parameter behind a normalised port, as it prints
 * itself: its value with its decimals and unit, "OUT" or "INF" at a marked
 * end */
std::string
modelled (laws::Range const& r, double position, float marker = NAN, char const* marker_text = nullptr)
{
	float const v = laws::from_position (r, (float) position);
	// An exact comparison on the unrounded value, so the word appears only at the very end of the
	// range. The default marker is NAN, which equals nothing.
	if (marker_text && v == marker) {
		return marker_text;
	}
	std::string t;
	// Ratios and decibels bring their own unit and return at once; the other units are added in
	// the last line.
	if (std::strcmp (r.unit, ":1") == 0) {
		return ChannelStripTexts::ratio (v);
	}
	if (std::strcmp (r.unit, "s") == 0) {
		t = printed (v < 1.f ? "%.2f" : "%.1f", v);
	} else if (std::strcmp (r.unit, "dB") == 0) {
		/* an amount (a range) reads without a sign, a level or gain with one */
		return r.start >= 0.f ? ChannelStripTexts::amount_db (v) : ChannelStripTexts::decibels (v);
	} else {
		char fmt[8];
		// Builds the format from the range's decimals: 2 gives "%.2f".
		snprintf (fmt, sizeof (fmt), "%%.%df", r.decimals);
		t = printed (fmt, v);
	}
	// A range with an empty unit gets no trailing space.
	return *r.unit ? t + " " + r.unit : t;
}

/* the console EQ's Hi (band 0 of its laws) and Lo (band 3) with their bell switch */
Text
switched_band (int band, bool gain, std::weak_ptr<AutomationControl> bell)
{
	// The weak pointer keeps this text from holding the switch's control alive. It is locked on
	// each call, so the same knob position reads differently once the switch has moved.
	return [band, gain, bell] (double k) {
		std::shared_ptr<AutomationControl> b = bell.lock ();
		// Without a switch control the band reads as a bell.
		bool const is_bell = !b || b->get_value () != 0;
		if (gain) {
			return ChannelStripTexts::decibels (is_bell ? laws::bell_gain_db ((float) k, laws::eq_bells[band].b, laws::eq_bells[band].c) : laws::shelf_gain_db ((float) k));
		}
		// The corner frequency depends on the capacitor, which differs between bell and shelf.
		// Only bands 0 and 3 come here, so whatever is not 0 takes the low shelf's.
		double const cap = is_bell ? laws::eq_bells[band].capacitor : band == 0 ? laws::eq_hi_shelf_capacitor : laws::eq_lo_shelf_capacitor;
		return ChannelStripTexts::frequency (laws::taper_frequency ((float) k, laws::eq_band_series, cap));
	};
}

// The two middle bands (1 and 2) are bells whatever the switches say, so no control is needed.
Text
eq_bell_band (int band, bool gain)
{
	return [band, gain] (double k) {
		if (gain) {
			return ChannelStripTexts::decibels (laws::bell_gain_db ((float) k, laws::eq_bells[band].b, laws::eq_bells[band].c));
		}
		return ChannelStripTexts::frequency (laws::taper_frequency ((float) k, laws::eq_band_series, laws::eq_bells[band].capacitor));
	};
}

Text
eq_filter (double capacitor)
{
	return [capacitor] (double k) { return ChannelStripTexts::frequency (laws::taper_frequency ((float) k, laws::eq_filter_series, capacitor)); };
}

Text
modelled_text (laws::Range const& r, bool inverted = false, float marker = NAN, char const* marker_text = nullptr)
{
	// The range is captured as a copy, but marker_text only as a pointer, so it has to outlive the
	// function; string literals do. Inverted, a position of 0.25 is read as 0.75.
	return [r, inverted, marker, marker_text] (double p) { return modelled (r, inverted ? 1.0 - p : p, marker, marker_text); };
}

Text hz () { return [] (double v) { return ChannelStripTexts::frequency (v); }; }
Text db () { return [] (double v) { return ChannelStripTexts::decibels (v); }; }
Text amount () { return [] (double v) { return ChannelStripTexts::amount_db (v); }; }
Text ms () { return [] (double v) { return ChannelStripTexts::milliseconds (v); }; }
Text ratio_text () { return [] (double v) { return ChannelStripTexts::ratio (v); }; }

} // namespace

std::string
ChannelStripTexts::frequency (double hz)
{
	// Fewer decimals as the number grows: 850 reads "850 Hz", 2500 "2.50 kHz" and 12000 "12.0
	// kHz".
	if (hz < 1000.0) {
		return printed ("%.0f Hz", hz);
	}
	return printed (hz < 10000.0 ? "%.2f kHz" : "%.1f kHz", hz / 1000.0);
}

std::string
ChannelStripTexts::decibels (double db)
{
	/* no "-0.0": a gain that rounds to nothing reads as nothing */
	if (std::fabs (db) < 0.05) {
		return "0.0 dB";
	}
	// The sign is always printed, so 3 reads "+3.0 dB" and differs at a glance from an amount.
	return printed ("%+.1f dB", db);
}

std::string
ChannelStripTexts::amount_db (double db)
{
	return printed ("%.1f dB", db);
}

std::string
ChannelStripTexts::milliseconds (double ms)
{
	// 5 reads "5.0 ms" and 120 reads "120 ms".
	return printed (ms < 10.0 ? "%.1f ms" : "%.0f ms", ms);
}

std::string
ChannelStripTexts::ratio (double r)
{
	// From 100 up the ratio is shown as limiting. Below that, 4 reads "4.0:1" and 30 reads "30:1".
	if (r >= 100.0) {
		return "INF:1";
	}
	return printed (r < 20.0 ? "%.1f:1" : "%.0f:1", r);
}

std::function<std::string (double)>
ChannelStripTexts::for_port (uint32_t id, std::string const& port, std::weak_ptr<AutomationControl> bell)
{
	// An exact match, case included: "Gate hold" and "Gate Hold" are ports of different gates.
	auto is = [&] (char const* name) { return port == name; };
	typedef ChannelStrip S;
	// The plug-in comes first because port names repeat: "Hi Gain" is a knob position on the
	// channel EQs and plain decibels on the bus EQs.
	switch (id) {
	case S::ChannelEQ:
		// The second argument tells gain from frequency, as one function serves both knobs of a
		// band.
		if (is ("Hi Freq") || is ("Hi Gain")) return switched_band (0, is ("Hi Gain"), bell);
		if (is ("Hi Mid Freq") || is ("Hi Mid Gain")) return eq_bell_band (1, is ("Hi Mid Gain"));
		if (is ("Lo Mid Freq") || is ("Lo Mid Gain")) return eq_bell_band (2, is ("Lo Mid Gain"));
		if (is ("Lo Freq") || is ("Lo Gain")) return switched_band (3, is ("Lo Gain"), bell);
		if (is ("HP Freq")) return eq_filter (laws::eq_high_pass_capacitor);
		if (is ("LP Freq")) return eq_filter (laws::eq_low_pass_capacitor);
		break;
	case S::ModelledEQ:
		// The high-pass reads "OUT" at the start of its range, the low-pass at the end of its own.
		if (is ("HP Freq")) return modelled_text (laws::high_pass, false, laws::high_pass.start, "OUT");
		if (is ("LP Freq")) return modelled_text (laws::low_pass, false, laws::low_pass.end, "OUT");
		if (is ("Hi Freq")) return modelled_text (laws::hi_freq);
		if (is ("Hi Gain")) return modelled_text (laws::hi_gain);
		if (is ("Hi Mid Freq")) return modelled_text (laws::hi_mid_freq);
		if (is ("Hi Mid Gain") || is ("Lo Mid Gain")) return modelled_text (laws::mid_gain);
		if (is ("Hi Mid Q") || is ("Lo Mid Q")) return modelled_text (laws::mid_q);
		if (is ("Lo Mid Freq")) return modelled_text (laws::lo_mid_freq);
		if (is ("Lo Freq")) return modelled_text (laws::lo_freq);
		if (is ("Lo Gain")) return modelled_text (laws::lo_gain);
		break;
	case S::ModelledComp:
		if (is ("Comp Ratio")) return modelled_text (laws::comp_ratio);
		/* the port runs the other way: 1 is the lowest threshold */
		if (is ("Comp Threshold")) return modelled_text (laws::comp_threshold, true);
		if (is ("Comp Release")) return modelled_text (laws::comp_release);
		if (is ("Mix")) return modelled_text (laws::comp_mix);
		if (is ("Auto Make-up Offset")) return modelled_text (laws::comp_makeup_offset);
		break;
	case S::ModelledGate:
		if (is ("Gate Hold")) return modelled_text (laws::gate_hold);
		if (is ("Gate Threshold")) return modelled_text (laws::gate_threshold);
		if (is ("Gate Range")) return modelled_text (laws::gate_range);
		if (is ("Gate Release")) return modelled_text (laws::gate_release);
		break;
	case S::ChannelComp:
	case S::BusComp:
	case S::MasterComp:
		if (is ("Threshold") || is ("Makeup Gain")) return db ();
		if (is ("Ratio")) return ratio_text ();
		if (is ("Attack") || is ("Release")) return ms ();
		if (is ("SC Filter Freq")) return hz ();
		break;
	case S::ConsoleGate:
		if (is ("Threshold")) return db ();
		if (is ("Depth") || is ("Gate hysteresis") || is ("Expander Knee")) return amount ();
		if (is ("Expander Ratio")) return ratio_text ();
		if (is ("Gate hold") || is ("Attack") || is ("Release")) return ms ();
		if (is ("SC Filter Freq")) return hz ();
		break;
	case S::Deess:
		if (is ("Threshold")) return db ();
		if (is ("Ess Depth") || is ("Hi Depth")) return amount ();
		if (is ("Attack")) return ms ();
		if (is ("Ess Freq") || is ("Hi Freq")) return hz ();
		break;
	case S::Denoise:
		if (is ("Threshold") || is ("Low Depth") || is ("High Depth") || is ("Makeup")) return db ();
		break;
	case S::BusEQ:
	case S::MasterEQ:
		if (is ("Hi Gain") || is ("Mid Gain") || is ("Lo Gain")) return db ();
		if (is ("HP Freq")) return hz ();
		break;
	case S::BusPre:
	case S::MasterPre:
		if (is ("Tape Drive")) return db ();
		break;
	}
	// Switches, modes and unlisted ports end here with an empty function, which the caller has to
	// test before use.
	return Text ();
}
