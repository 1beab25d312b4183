/*
 * Converts parameter values to fader or knob positions and back, and turns notes, automation
 * states and types into text and back. A descriptor built from a Parameter takes its range, unit
 * and flags from the type, and update_steps then derives the step sizes from them. to_interface
 * and from_interface read the same fields to choose a law: gain fader first, then dB span, toggle,
 * logarithmic and last linear. Both must test in the same order, or a position would not lead back
 * to its value.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "velmor/control/automation_types.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

namespace {

/* the levels shown on a gain fader's law (with its own maximum) */
bool
on_gain_fader (AutomationType type)
{
	// Through is_linear this list also decides that a type moves by factors. FadeInAutomation and
	// FadeOutAutomation share the gain range but are not listed, so they stay linear.
	switch (type) {
	case GainAutomation:
	case BusSendLevel:
	case EnvelopeAutomation:
	case SurroundSendLevel:
	case InsertReturnLevel:
	case SendLevelAutomation:
		return true;
	default:
		return false;
	}
}

/* the trims and the main volume: linear in dB between lower and upper */
bool
on_db_span (AutomationType type)
{
	return type == TrimAutomation || type == MainOutVolume;
}

} // namespace

// The top of the travel is a gain of 2: (6 * 1 + 192) / 198 is 1. Unity gives 192 / 198 to the 8th
// power, about 0.78.
double
VELMOR::gain_to_slider_position (gain_t g)
{
	// The logarithm of 0 is minus infinity, which the even power would turn into plus infinity.
	if (g == 0) {
		return 0;
	}
	/* a fader law: about 1/4 of the travel per 12 dB near unity, long tail below */
	return pow ((6.0 * log (g) / log (2.0) + 192.0) / 198.0, 8.0);
}

gain_t
VELMOR::slider_position_to_gain (double pos)
{
	// The formula alone would give 2 to the power -32 here, a tiny gain instead of silence.
	if (pos == 0) {
		return 0;
	}
	// Three square roots in a row undo the 8th power.
	return (gain_t) pow (2.0, (sqrt (sqrt (sqrt (pos))) * 198.0 - 192.0) / 6.0);
}

// Scales the gain so that max_gain lands on the law's top. With max_gain 4, a gain of 4 becomes 4
// * 2 / 4 = 2, which is position 1.
double
VELMOR::gain_to_slider_position_with_max (double g, double max_gain)
{
	if (max_gain <= 0) {
		max_gain = 2.0;
	}
	return gain_to_slider_position ((gain_t) (g * 2.0 / max_gain));
}

double
VELMOR::slider_position_to_gain_with_max (double pos, double max_gain)
{
	// The same fallback as in the other direction, so that the two stay inverse to each other.
	if (max_gain <= 0) {
		max_gain = 2.0;
	}
	return slider_position_to_gain (pos) * max_gain / 2.0;
}

namespace {
const char* note_names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

std::string
ParameterDescriptor::midi_note_name (uint8_t b, bool, bool with_octave, bool sharp_sign)
{
	// Numbers above the MIDI range have no note name and come back as plain digits.
	if (b > 127) {
		char buf[8];
		snprintf (buf, sizeof (buf), "%d", b);
		return buf;
	}
	std::string name = note_names[b % 12];
	// Two characters mean a sharp only as long as the octave is not yet appended; "A4" would pass
	// this test too.
	if (sharp_sign && name.size () == 2) {
		name = name.substr (0, 1) + "\u266f";
	}
	// Note 61 is 61 / 12 - 1 = 4, so "C#4"; note 0 gives "C-1".
	if (with_octave) {
		name += std::to_string (b / 12 - 1);
	}
	return name;
}

// Compares the text with the name of each note in turn, ignoring case. The octave is part of the
// name, so "C" alone matches nothing and gives 255, which no note uses.
uint8_t
ParameterDescriptor::midi_note_num (std::string const& name)
{
	for (int n = 0; n < 128; ++n) {
		if (strcasecmp (name.c_str (), midi_note_name (n).c_str ()) == 0) {
			return n;
		}
	}
	return 255;
}

ParameterDescriptor::ParameterDescriptor ()
	: unit (NONE), smallstep (0), largestep (0), sr_dependent (false), enumeration (false), inline_ctrl (false), display_priority (0), type (NullAutomation)
{
	normal = 0;
	lower = 0;
	upper = 1;
	update_steps ();
}

// Sets a 0..1 range first, so a type without a case below keeps it. Code that later changes the
// range, unit or flags has to call update_steps again, or the steps stay those of the old range.
ParameterDescriptor::ParameterDescriptor (Noktal::Parameter const& p)
	: unit (NONE), smallstep (0), largestep (0), sr_dependent (false), enumeration (false), inline_ctrl (false), display_priority (0), type ((AutomationType) p.type ())
{
	// Without a configuration the top is a gain of 2, the same default as in the fader law.
	const float max_gain = Config ? Config->get_max_gain () : 2.0f;
	normal = 0;
	lower = 0;
	upper = 1;

	switch (type) {
	case GainAutomation:
	case BusSendLevel:
	case SurroundSendLevel:
	case InsertReturnLevel:
	case SendLevelAutomation:
		upper = max_gain;
		normal = 1.0f;
		unit = DB;
		logarithmic = false;
		break;
	case TrimAutomation:
		upper = 10.0f; /* +20 dB */
		lower = 0.1f;  /* -20 dB */
		normal = 1.0f;
		logarithmic = true;
		unit = DB;
		break;
	case MainOutVolume:
		upper = 100.0f; /* +40 dB */
		lower = 0.01f;  /* -40 dB */
		normal = 1.0f;
		logarithmic = true;
		unit = DB;
		break;
	case PanAzimuthAutomation:
		normal = 0.5f;
		break;
	case PanWidthAutomation:
		lower = -1.0f;
		upper = 1.0f;
		normal = 0.0f;
		break;
	case PanElevationAutomation:
	case PanFrontBackAutomation:
	case PanLFEAutomation:
		normal = 0.0f;
		break;
	case PanSurroundX:
		normal = 0.5f;
		break;
	case PanSurroundY:
	case PanSurroundZ:
	case PanSurroundSize:
		normal = 0.0f;
		break;
	case PanSurroundSnap:
		upper = 1.0f;
		toggled = true;
		break;
	case BinauralRenderer:
		enumeration = true;
		integer_step = true;
		upper = 1.0f;
		scale_points = { { "Spherical Head", 0.0f }, { "Crossfeed", 1.0f } };
		break;
	case BinauralOutputMute:
		upper = 1.0f;
		toggled = true;
		break;
	case SurroundSpeakerMode:
		enumeration = true;
		integer_step = true;
		upper = 1.0f;
		scale_points = { { "7.1.4", 0.0f }, { "5.1", 1.0f } };
		break;
	case PanSurroundStereoMode:
	case PanSurroundAutoHeight:
	case BinauralRenderMode:
		enumeration = true;
		integer_step = true;
		upper = type == PanSurroundStereoMode ? 4.0f : 3.0f;
		break;
	case RecEnableAutomation:
	case RecSafeAutomation:
	case SoloAutomation:
	case MuteAutomation:
	case SoloIsolateAutomation:
	case SoloSafeAutomation:
	case PhaseAutomation:
	case BusSendEnable:
	case SendEnableAutomation:
	case BusSendPanEnable:
	case BusSendPoint:
	case MasterSendEnable:
		upper = 1.0f;
		toggled = true;
		break;
	case MonitoringAutomation:
		enumeration = true;
		integer_step = true;
		lower = MonitorAuto;
		upper = MonitorCue;
		break;
	case MidiCCAutomation:
	case MidiPgmChangeAutomation:
	case MidiChannelPressureAutomation:
	case MidiNotePressureAutomation:
		upper = 127;
		integer_step = true;
		break;
	case MidiVelocityAutomation:
		upper = 127;
		normal = 64;
		integer_step = true;
		break;
	case MidiPitchBenderAutomation:
		upper = 16383;
		normal = 8192;
		integer_step = true;
		break;
	case FadeInAutomation:
	case FadeOutAutomation:
	// The unit stays NONE, so the steps come from the range and not from the dB case of
	// update_steps.
	case EnvelopeAutomation:
		upper = max_gain;
		normal = 1.0f;
		break;
	default:
		break;
	}
	update_steps ();
}

void
ParameterDescriptor::update_steps ()
{
	// Tested before the unit, so whole-number parameters never get fractional fine steps. A range
	// of 0..127 gets a coarse step of 12.7, while 0..1 is raised to 1.
	if (toggled || enumeration || integer_step) {
		smallstep = 1;
		largestep = std::max (1.f, (upper - lower) / 10.f);
		return;
	}
	if (unit == DB) {
		smallstep = 0.01f;
		largestep = 0.1f;
		return;
	}
	smallstep = (upper - lower) / 300.f;
	largestep = (upper - lower) / 30.f;
}

bool
ParameterDescriptor::is_linear () const
{
	if (logarithmic) {
		return false;
	}
	return !on_gain_fader (type) && !on_db_span (type);
}

// The second argument is ignored: faders and knobs share one law.
float
ParameterDescriptor::to_interface (float val, bool) const
{
	val = (float) clamp (val);
	if (on_gain_fader (type)) {
		return (float) gain_to_slider_position_with_max (val, upper);
	}
	// The position is the share of the dB range. A trim of 1.0 is 0 dB in -20..+20, so (0 + 20) /
	// 40 = 0.5.
	if (on_db_span (type)) {
		const float lower_db = accurate_coefficient_to_dB (lower);
		const float range_db = accurate_coefficient_to_dB (upper) - lower_db;
		return (accurate_coefficient_to_dB (val) - lower_db) / range_db;
	}
	if (toggled) {
		return val > (lower + upper) / 2 ? 1.f : 0.f;
	}
	// The ratio needs a lower bound above 0; otherwise the linear law below applies. In 20..20000,
	// the value 200 gives log (10) / log (1000), a third of the travel.
	if (logarithmic && lower > 0) {
		return (float) (log (val / lower) / log (upper / lower));
	}
	// An empty range would divide by zero.
	if (upper == lower) {
		return 0;
	}
	return (val - lower) / (upper - lower);
}

float
ParameterDescriptor::from_interface (float f, bool) const
{
	// Positions outside 0..1 are held at the ends, so the result stays within the range.
	f = std::max (0.f, std::min (1.f, f));
	if (on_gain_fader (type)) {
		return (float) slider_position_to_gain_with_max (f, upper);
	}
	if (on_db_span (type)) {
		const float lower_db = accurate_coefficient_to_dB (lower);
		const float range_db = accurate_coefficient_to_dB (upper) - lower_db;
		return dB_to_coefficient (lower_db + f * range_db);
	}
	if (toggled) {
		return f > 0.5f ? upper : lower;
	}
	if (logarithmic && lower > 0) {
		return (float) (lower * pow (upper / lower, f));
	}
	float v = lower + f * (upper - lower);
	// Half of 0..127 is 63.5 and rounds to 64.
	if (integer_step) {
		v = roundf (v);
	}
	return v;
}

// For factor types, 0.5 to 1.0 gives 2, which apply_delta turns into 0.5 for a value of 0.25. Both
// methods must agree on is_linear.
float
ParameterDescriptor::compute_delta (float from, float to) const
{
	if (is_linear ()) {
		return to - from;
	}
	// No ratio exists from 0; this avoids the division.
	if (from == 0) {
		return 0;
	}
	return to / from;
}

float
ParameterDescriptor::apply_delta (float val, float delta) const
{
	if (is_linear ()) {
		return val + delta;
	}
	// Multiplying would leave 0 where it is, so the delta itself becomes the value.
	if (val == 0 && delta != 0) {
		return delta;
	}
	return val * delta;
}

std::string
VELMOR::auto_state_to_string (AutoState as)
{
	switch (as) {
	case Off: return "Off";
	case Play: return "Play";
	case Write: return "Write";
	case Touch: return "Touch";
	case Latch: return "Latch";
	}
	// Reached by a number outside the enumeration, for example one cast from an integer.
	return "Off";
}

// The match is exact, including case; any other text gives Off.
AutoState
VELMOR::string_to_auto_state (std::string const& s)
{
	if (s == "Play") return Play;
	if (s == "Write") return Write;
	if (s == "Touch") return Touch;
	if (s == "Latch") return Latch;
	return Off;
}

namespace {
struct TypeName {
	AutomationType t;
	const char* name;
};
// Read in both directions, so each type and each name may appear once only: the first match wins.
// Changing a name makes text stored under the old one read back as NullAutomation.
const TypeName type_names[] = {
	{ GainAutomation, "gain" },
	{ TrimAutomation, "trim" },
	{ MainOutVolume, "main-out-volume" },
	{ BusSendLevel, "send" },
	{ BusSendEnable, "send-enable" },
	{ BusSendPanEnable, "send-pan-enable" },
	{ BusSendPoint, "send-point" },
	{ MasterSendEnable, "master-send-enable" },
	{ PanSurroundX, "pan-surround-x" },
	{ PanSurroundY, "pan-surround-y" },
	{ PanSurroundZ, "pan-surround-z" },
	{ PanSurroundSize, "pan-surround-size" },
	{ PanSurroundSnap, "pan-surround-snap" },
	{ PanSurroundStereoMode, "pan-surround-stereo-mode" },
	{ PanSurroundAutoHeight, "pan-surround-auto-height" },
	{ BinauralRenderMode, "binaural-render-mode" },
	{ BinauralRenderer, "binaural-renderer" },
	{ BinauralOutputMute, "binaural-output-mute" },
	{ SurroundSpeakerMode, "surround-speaker-mode" },
	{ PanAzimuthAutomation, "pan-azimuth" },
	{ PanWidthAutomation, "pan-width" },
	{ PanElevationAutomation, "pan-elevation" },
	{ PanFrontBackAutomation, "pan-frontback" },
	{ PanLFEAutomation, "pan-lfe" },
	{ SoloAutomation, "solo" },
	{ MuteAutomation, "mute" },
	{ SoloIsolateAutomation, "solo-iso" },
	{ SoloSafeAutomation, "solo-safe" },
	{ PhaseAutomation, "phase" },
	{ MonitoringAutomation, "monitoring" },
	{ RecEnableAutomation, "rec-enable" },
	{ RecSafeAutomation, "rec-safe" },
	{ PluginAutomation, "parameter" },
	{ MidiCCAutomation, "midicc" },
	{ MidiPgmChangeAutomation, "midi-pgm-change" },
	{ MidiPitchBenderAutomation, "midi-pitchbender" },
	{ MidiChannelPressureAutomation, "midi-channel-pressure" },
	{ MidiNotePressureAutomation, "midi-note-pressure" },
	{ MidiVelocityAutomation, "midi-velocity" },
	{ FadeInAutomation, "fadein" },
	{ FadeOutAutomation, "fadeout" },
	{ EnvelopeAutomation, "envelope" },
	{ InsertReturnLevel, "insert-return" },
	{ SurroundSendLevel, "surround-send" },
};
} // namespace

std::string
VELMOR::automation_type_to_symbol (AutomationType t)
{
	for (auto const& n : type_names) {
		if (n.t == t) return n.name;
	}
	// A type without a row gets this word, which has no row either and so reads back as
	// NullAutomation.
	return "unknown";
}

AutomationType
VELMOR::automation_type_from_symbol (std::string const& s)
{
	for (auto const& n : type_names) {
		if (s == n.name) return n.t;
	}
	return NullAutomation;
}
