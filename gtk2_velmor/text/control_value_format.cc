/*
 * Formats a parameter's value as text, reads typed text back, and places new points, choosing by
 * the descriptor alone. Both directions are chains of cases in which the first match wins, so the
 * order of the tests matters. Gains are held as coefficients but shown and typed in decibels.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "velmor/control/automation_types.h"

#include "text/i18n.h"
#include "text/control_value_format.h"

using VELMOR::ParameterDescriptor;

namespace {

bool
is_gain_type (uint32_t t)
{
	switch (t) {
	case VELMOR::GainAutomation:
	case VELMOR::EnvelopeAutomation:
	case VELMOR::TrimAutomation:
	case VELMOR::BusSendLevel:
	case VELMOR::MainOutVolume:
	case VELMOR::SurroundSendLevel:
	case VELMOR::InsertReturnLevel:
		return true;
	default:
		return false;
	}
}

float
coefficient_to_dB (float c)
{
	// Zero and negative coefficients end up here too, so the logarithm is not taken of them; 1.0
	// gives 0 dB and 0.5 about -6.02.
	return (double) c < 1e-15 ? -INFINITY : 20.0f * log10f (c);
}

} // namespace

// Accepts "%.2f Hz"; refuses "%d", "%s", "%*f", "%lf", two conversions, and a text with none, such
// as "100%%".
bool
is_single_double_format (std::string const& fmt)
{
	int conversions = 0;
	for (size_t i = 0; i < fmt.size (); ++i) {
		if (fmt[i] != '%') {
			continue;
		}
		++i;
		if (i < fmt.size () && fmt[i] == '%') {
			continue;
		}
		while (i < fmt.size () && strchr ("-+ #0", fmt[i])) {
			++i;
		}
		size_t digits = 0;
		// At most two digits of width, and below of precision: in "%123f" the third digit is then
		// taken for the conversion letter and refused.
		while (i < fmt.size () && isdigit ((unsigned char) fmt[i]) && digits < 2) {
			++i;
			++digits;
		}
		if (i < fmt.size () && fmt[i] == '.') {
			++i;
			digits = 0;
			while (i < fmt.size () && isdigit ((unsigned char) fmt[i]) && digits < 2) {
				++i;
				++digits;
			}
		}
		if (i >= fmt.size () || !strchr ("eEfFgGaA", fmt[i])) {
			return false;
		}
		++conversions;
	}
	return conversions == 1;
}

std::string
format_control_value (ParameterDescriptor const& desc, double v)
{
	if (!desc.scale_points.empty ()) {
		/* the first exact match in label order */
		std::string const* best = nullptr;
		for (auto const& sp : desc.scale_points) {
			if ((double) sp.second == v && (!best || sp.first < *best)) {
				best = &sp.first;
			}
		}
		if (best) {
			return *best;
		}
	}

	if (desc.toggled) {
		return v > 0 ? _("on") : _("off");
	}

	char buf[32];
	// A format that fails the check is passed over and the value falls to the integer or range
	// cases below.
	const bool has_fmt = !desc.print_fmt.empty () && is_single_double_format (desc.print_fmt);

	// Notes, gains, pan width and pitch bend come before the descriptor's own format, which is
	// therefore ignored for them.
	if (desc.unit == ParameterDescriptor::MIDI_NOTE) {
		snprintf (buf, sizeof (buf), "%s", ParameterDescriptor::midi_note_name ((uint8_t) rint (v), true, true, false).c_str ());
	} else if (is_gain_type (desc.type)) {
		snprintf (buf, sizeof (buf), "%.2f dB", coefficient_to_dB ((float) v));
	} else if (desc.type == VELMOR::PanWidthAutomation) {
		snprintf (buf, sizeof (buf), "%d%%", (int) floor (v * 100.0));
	} else if (desc.type == VELMOR::MidiPitchBenderAutomation) {
		snprintf (buf, sizeof (buf), "%d", (int) v - 8192);
	} else if (has_fmt) {
		snprintf (buf, sizeof (buf), desc.print_fmt.c_str (), v);
	} else if (desc.integer_step) {
		snprintf (buf, sizeof (buf), "%d", (int) v);
	} else {
		const float range = desc.upper - desc.lower;
		// Fewer decimals for wider ranges: 20 to 20000 shows 440 as "440.0", 0 to 1 shows a half
		// as "0.500".
		snprintf (buf, sizeof (buf), range >= 1000.f ? "%.1f" : range >= 100.f ? "%.2f" : "%.3f", v);
	}

	std::string s (buf);
	/* (a gain's text carries its unit already: the engine's gains are
	 * decibel parameters too) */
	if (desc.print_fmt.empty () && desc.unit == ParameterDescriptor::DB && !is_gain_type (desc.type)) {
		s += " dB";
	}
	return s;
}

double
parse_control_value (ParameterDescriptor const& desc, std::string const& text, bool& legal)
{
	legal = true;

	// Only an exact label is taken. A value between scale points is shown as a number, but that
	// number typed back is refused.
	if (desc.enumeration || !desc.scale_points.empty ()) {
		for (auto const& sp : desc.scale_points) {
			if (sp.first == text) {
				return sp.second;
			}
		}
		legal = false;
		return 0;
	}

	if (desc.toggled) {
		if (text == _("on") || text == _("yes") || text == "1") {
			return 1;
		}
		if (text == _("off") || text == _("no") || text == "0") {
			return 0;
		}
		legal = false;
		return 0;
	}

	if (desc.unit == ParameterDescriptor::MIDI_NOTE) {
		const uint8_t n = ParameterDescriptor::midi_note_num (text);
		if (n == 255) {
			legal = false;
			return 0;
		}
		return n;
	}

	if (is_gain_type (desc.type) || desc.unit == ParameterDescriptor::DB) {
		float dB;
		// Reads the leading number and ignores the rest, so "-6 dB" is read as -6.
		if (sscanf (text.c_str (), "%f", &dB) != 1) {
			legal = false;
			return 0;
		}
		if (desc.unit == ParameterDescriptor::DB && desc.type == VELMOR::PluginAutomation) {
			/* a plug-in's decibel parameter holds decibels, as it is shown:
			 * the number typed is the value, within its range */
			return std::max (desc.lower, std::min (desc.upper, dB));
		}
		// The limits are coefficients and are converted to compare in decibels: with an upper
		// limit of 2, a typed 10 is held to about 6.02 and gives 2. A lower limit of 0 becomes
		// minus infinity.
		const float lo = coefficient_to_dB (desc.lower);
		const float hi = coefficient_to_dB (desc.upper);
		dB = std::max (lo, std::min (hi, dB));
		// Very low levels become exactly 0 rather than a tiny coefficient.
		return dB > -318.8f ? (double) powf (10.0f, 0.05f * dB) : 0.0;
	}

	if (desc.type == VELMOR::MidiPitchBenderAutomation) {
		int n;
		if (sscanf (text.c_str (), "%d", &n) != 1) {
			legal = false;
			return 0;
		}
		// Undoes the shift made when formatting: 0 typed gives 8192.
		return n + 8192;
	}

	if (desc.type == VELMOR::PanWidthAutomation) {
		/* percentages are shown but not read back */
		legal = false;
		return 0;
	}

	if (desc.integer_step) {
		float f;
		if (sscanf (text.c_str (), "%g", &f) != 1) {
			legal = false;
			return 0;
		}
		// Drops the fraction towards zero: "3.9" gives 3, "-3.9" gives -3.
		return truncf (f);
	}

	legal = false;
	return 0;
}

double
new_point_value (VELMOR::ParameterDescriptor const& d, double fraction, double value)
{
	if (d.toggled) {
		return fraction >= 0.5 ? d.upper : d.lower;
	}
	if (d.integer_step || d.enumeration) {
		// Rounds before limiting, so with a range of 0 to 4 a value of 4.6 becomes 5 and then 4.
		return std::max ((double) d.lower, std::min ((double) d.upper, std::round (value)));
	}
	return value;
}
