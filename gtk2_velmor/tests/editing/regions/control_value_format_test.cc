/* Control values shown as text and typed texts read back: gains in dB,
 * frequencies, percentages, pan, toggles, enumerations, MIDI notes and
 * pitch bend, each by the parameter's descriptor alone. */

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "velmor/control/automation_types.h"

#include "text/control_value_format.h"

using VELMOR::ParameterDescriptor;

namespace {

// Only type, range and unit are set here. Whatever else a case depends on, such as toggled,
// integer_step or print_fmt, keeps the descriptor's default until the caller sets it on the
// returned copy.
ParameterDescriptor
make (VELMOR::AutomationType type, float lower, float upper, ParameterDescriptor::Unit unit = ParameterDescriptor::NONE)
{
	ParameterDescriptor d;
	d.type = type;
	d.lower = lower;
	d.upper = upper;
	d.unit = unit;
	return d;
}

// Values are linear coefficients, not decibels. The top of 2 is about 6.02 dB, so a typed "+12", a
// coefficient of about 3.98, comes back clamped to 2.
ParameterDescriptor
gain ()
{
	return make (VELMOR::GainAutomation, 0, 2);
}

ParameterDescriptor
toggle ()
{
	ParameterDescriptor d = make (VELMOR::MuteAutomation, 0, 1);
	d.toggled = true;
	return d;
}

ParameterDescriptor
waveform ()
{
	ParameterDescriptor d = make (VELMOR::PluginAutomation, 0, 3);
	// The labels win only on an exact value: 2.0 shows "Square", while 2.5 matches no point and
	// falls through to the integer form, "2".
	d.enumeration = true;
	d.integer_step = true;
	d.scale_points = { { "Sine", 0.f }, { "Triangle", 1.f }, { "Square", 2.f }, { "Saw", 3.f } };
	return d;
}

// The text is a std::string rather than a literal because the note row computes its expectation at
// run time.
struct FormatCase {
	char const* what;
	ParameterDescriptor desc;
	double value;
	std::string text;
};

struct ParseCase {
	char const* what;
	ParameterDescriptor desc;
	std::string text;
	// A refused row still needs a value: the test compares it too, so refusal must also return 0.
	bool legal;
	double value;
};

} // namespace

TEST (ControlValueFormat, ValuesReadAsTheUnitOfTheirParameter)
{
	// With no integer step or print format, the width of the range sets the decimals: 20 to 20000
	// shows one, 0 to 100 two, and 0 to 1 three.
	ParameterDescriptor hz = make (VELMOR::PluginAutomation, 20, 20000, ParameterDescriptor::HZ);
	ParameterDescriptor percent = make (VELMOR::PluginAutomation, 0, 100);
	ParameterDescriptor db = make (VELMOR::PluginAutomation, -24, 24, ParameterDescriptor::DB);
	ParameterDescriptor stepped = make (VELMOR::PluginAutomation, 0, 10);
	stepped.integer_step = true;
	ParameterDescriptor fmt = make (VELMOR::PluginAutomation, 0, 1);
	fmt.print_fmt = "%.1f ms";
	ParameterDescriptor bad_fmt = make (VELMOR::PluginAutomation, 0, 1);
	// These conversions want pointers, not a floating value, so the row expects the format to be
	// passed over and 0.25 to appear in the default form, "0.250".
	bad_fmt.print_fmt = "%s%n";
	ParameterDescriptor note = make (VELMOR::PluginAutomation, 0, 127, ParameterDescriptor::MIDI_NOTE);

	// The DB unit alone does not decide the reading. Gain, send level and trim stay coefficients
	// under it, so 0.5 shows "-6.02 dB", while a plug-in port's -6 is already decibels. Width is
	// floored, not cut towards zero: -0.005 is -0.5% and shows "-1%". Bend is shown relative to
	// 8192, so 16383 gives 8191. The print format row gives "0.2" because 0.25 is an exact tie and
	// rounds to the even digit.
	const FormatCase cases[] = {
		{ "unity gain", gain (), 1.0, "0.00 dB" },
		{ "half gain", gain (), 0.5, "-6.02 dB" },
		{ "silent gain", gain (), 0.0, "-inf dB" },
		{ "trim", make (VELMOR::TrimAutomation, 0.1f, 10.f), 2.0, "6.02 dB" },
		{ "gain in decibel units", make (VELMOR::GainAutomation, 0, 2, ParameterDescriptor::DB), 0.5, "-6.02 dB" },
		{ "send level in decibel units", make (VELMOR::BusSendLevel, 0, 2, ParameterDescriptor::DB), 1.0, "0.00 dB" },
		{ "trim in decibel units", make (VELMOR::TrimAutomation, 0.1f, 10.f, ParameterDescriptor::DB), 2.0, "6.02 dB" },
		{ "width half", make (VELMOR::PanWidthAutomation, -1, 1), 0.5, "50%" },
		{ "width floors", make (VELMOR::PanWidthAutomation, -1, 1), 0.999, "99%" },
		{ "width below zero", make (VELMOR::PanWidthAutomation, -1, 1), -0.005, "-1%" },
		{ "pan azimuth", make (VELMOR::PanAzimuthAutomation, 0, 1), 0.5, "0.500" },
		{ "bend centre", make (VELMOR::MidiPitchBenderAutomation, 0, 16383), 8192, "0" },
		{ "bend bottom", make (VELMOR::MidiPitchBenderAutomation, 0, 16383), 0, "-8192" },
		{ "bend top", make (VELMOR::MidiPitchBenderAutomation, 0, 16383), 16383, "8191" },
		{ "toggle on", toggle (), 0.5, "on" },
		{ "toggle off", toggle (), 0.0, "off" },
		{ "toggle negative", toggle (), -1.0, "off" },
		{ "frequency", hz, 440.0, "440.0" },
		{ "range of a hundred", percent, 42.0, "42.00" },
		{ "decibel unit", db, -6.0, "-6.000 dB" },
		{ "integer step", stepped, 3.7, "3" },
		{ "print format", fmt, 0.25, "0.2 ms" },
		{ "unsafe print format ignored", bad_fmt, 0.25, "0.250" },
		{ "enumeration label", waveform (), 2.0, "Square" },
		{ "enumeration between labels", waveform (), 2.5, "2" },
		{ "note", note, 60.2, ParameterDescriptor::midi_note_name (60, true, true, false) },
	};
	for (FormatCase const& c : cases) {
		EXPECT_EQ (c.text, format_control_value (c.desc, c.value)) << c.what;
	}
}

TEST (ControlValueFormat, TypedTextsReadBackOrAreRefused)
{
	ParameterDescriptor hz = make (VELMOR::PluginAutomation, 20, 20000, ParameterDescriptor::HZ);
	// Differs from hz in the step flag alone, which decides whether a typed number is accepted:
	// "440.7" is cut to 440 here and "440" is refused there.
	ParameterDescriptor hz_stepped = hz;
	hz_stepped.integer_step = true;
	/* a plug-in's decibel port: its values are decibels */
	ParameterDescriptor db = make (VELMOR::PluginAutomation, -24.f, 24.f, ParameterDescriptor::DB);
	ParameterDescriptor note = make (VELMOR::PluginAutomation, 0, 127, ParameterDescriptor::MIDI_NOTE);

	// Typed gain is turned back into a coefficient: -6 dB is 10^(-6/20), about 0.501. Bend adds
	// the centre back, so "100" gives 8292. Out-of-range numbers are clamped and stay legal; only
	// unreadable texts or kinds without a typed form are refused.
	const ParseCase cases[] = {
		{ "gain in dB", gain (), "-6", true, std::pow (10.0, -0.3) },
		{ "gain clamped to its top", gain (), "+12", true, 2.0 },
		{ "gain at -inf", gain (), "-inf", true, 0.0 },
		{ "gain not a number", gain (), "abc", false, 0.0 },
		{ "decibel unit", db, "12", true, 12.0 },
		{ "decibel unit below zero", db, "-6.5 dB", true, -6.5 },
		{ "decibel unit clamped to its top", db, "30", true, 24.0 },
		{ "decibel unit clamped to its bottom", db, "-100", true, -24.0 },
		{ "decibel unit not a number", db, "loud", false, 0.0 },
		{ "toggle yes", toggle (), "yes", true, 1.0 },
		{ "toggle 0", toggle (), "0", true, 0.0 },
		{ "toggle off", toggle (), "off", true, 0.0 },
		{ "toggle true refused", toggle (), "true", false, 0.0 },
		{ "bend", make (VELMOR::MidiPitchBenderAutomation, 0, 16383), "100", true, 8292.0 },
		{ "bend not a number", make (VELMOR::MidiPitchBenderAutomation, 0, 16383), "x", false, 0.0 },
		{ "width percent not read", make (VELMOR::PanWidthAutomation, -1, 1), "50", false, 0.0 },
		{ "pan has no typed form", make (VELMOR::PanAzimuthAutomation, 0, 1), "0.5", false, 0.0 },
		{ "continuous frequency", hz, "440", false, 0.0 },
		{ "stepped frequency", hz_stepped, "440.7", true, 440.0 },
		{ "enumeration label", waveform (), "Square", true, 2.0 },
		{ "enumeration label is exact", waveform (), "square", false, 0.0 },
		{ "enumeration number refused", waveform (), "2", false, 0.0 },
		{ "note name", note, ParameterDescriptor::midi_note_name (69, true, true, false), true, 69.0 },
		{ "not a note", note, "H9", false, 0.0 },
	};
	for (ParseCase const& c : cases) {
		// Starts as the opposite of the expected answer, so a parser that leaves the flag
		// untouched fails on accepted and refused rows alike.
		bool legal = !c.legal;
		const double v = parse_control_value (c.desc, c.text, legal);
		EXPECT_EQ (c.legal, legal) << c.what;
		// The tolerance is absolute up to 1 and relative above it: 440 allows 0.044, tight enough
		// to tell it from 440.7.
		EXPECT_NEAR (c.value, v, 1e-4 * std::max (1.0, std::fabs (c.value))) << c.what;
	}
}

// Width, pan and continuous frequency are left out because their shown texts are refused when
// typed.
TEST (ControlValueFormat, ShownValuesOfTypedKindsReadBack)
{
	ParameterDescriptor note = make (VELMOR::PluginAutomation, 0, 127, ParameterDescriptor::MIDI_NOTE);
	struct {
		char const* what;
		ParameterDescriptor desc;
		double value;
		// Zero demands an exact return, as with bend: 12000 shows "3808" and 3808 + 8192 is 12000.
		// Gain needs slack because its text keeps two decimals: "-6.02 dB" reads back as about
		// 0.50003.
		double tolerance;
	} const cases[] = {
		{ "gain", gain (), 0.5, 1e-3 },
		{ "toggle", toggle (), 1.0, 0 },
		{ "enumeration", waveform (), 3.0, 0 },
		{ "bend", make (VELMOR::MidiPitchBenderAutomation, 0, 16383), 12000, 0 },
		{ "note", note, 64, 0 },
		{ "plug-in decibels", make (VELMOR::PluginAutomation, -24, 24, ParameterDescriptor::DB), -6.0, 1e-3 },
	};
	for (auto const& c : cases) {
		bool legal = false;
		const double back = parse_control_value (c.desc, format_control_value (c.desc, c.value), legal);
		EXPECT_TRUE (legal) << c.what;
		EXPECT_NEAR (c.value, back, c.tolerance) << c.what;
	}
}
