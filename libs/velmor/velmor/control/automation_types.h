#pragma once

#include <cstdint>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "noktal/parameter.h"
#include "noktal/parameter_descriptor.h"

#include "velmor/util/types.h"

namespace VELMOR {

/* Kinds of automatable parameters; the numbers are kept in saved state. */
enum AutomationType {
	NullAutomation = 0,
	GainAutomation = 1,
	PanAzimuthAutomation,
	PanElevationAutomation,
	PanWidthAutomation,
	PanFrontBackAutomation,
	PanLFEAutomation,
	PluginAutomation,
	PluginPropertyAutomation,
	SoloAutomation,
	SoloIsolateAutomation,
	SoloSafeAutomation,
	MuteAutomation,
	MidiCCAutomation,
	MidiPgmChangeAutomation,
	MidiPitchBenderAutomation,
	MidiChannelPressureAutomation,
	MidiNotePressureAutomation,
	MidiSystemExclusiveAutomation,
	FadeInAutomation,
	FadeOutAutomation,
	EnvelopeAutomation,
	RecEnableAutomation,
	RecSafeAutomation,
	TrimAutomation,
	PhaseAutomation,
	MonitoringAutomation,
	BusSendLevel,
	BusSendEnable,
	MainOutVolume,
	SurroundSendLevel,
	InsertReturnLevel,
	PanSurroundX,
	PanSurroundY,
	PanSurroundZ,
	PanSurroundSize,
	PanSurroundSnap,
	PanSurroundElevationEnable,
	PanSurroundZones,
	PanSurroundRamp,
	SendLevelAutomation,
	SendEnableAutomation,
	SendAzimuthAutomation,
	/* a console bus send: its own pan (rather than the route's) and its pick-up point */
	BusSendPanEnable,
	BusSendPoint,
	/* a console channel's assignment to the master bus */
	MasterSendEnable,
	/* a surround pannable's modes: how a stereo pair moves, elevation from the floor
	 * position, headphone rendering */
	PanSurroundStereoMode,
	PanSurroundAutoHeight,
	BinauralRenderMode,
	/* the surround master's headphone output: which renderer makes it, and
	 * its mute */
	BinauralRenderer,
	BinauralOutputMute,
	/* the surround master's speakers: the whole 7.1.4 bed or its 5.1 fold-down */
	SurroundSpeakerMode,
	/* the velocities of a MIDI track's notes (0..127), edited on the track's
	 * velocity lane; appended so that no stored number moves */
	MidiVelocityAutomation
};

/* The range, law and presentation of a parameter. */
struct ParameterDescriptor : public Noktal::ParameterDescriptor
{
	enum Unit {
		NONE,
		DB,
		MIDI_NOTE,
		HZ
	};

	/* a plain 0..1 parameter; from a Parameter, the range, steps and unit of its type */
	ParameterDescriptor ();
	ParameterDescriptor (Noktal::Parameter const&);

	/* what the user sees: its name, a printf format for its value, the unit */
	std::string label;
	std::string print_fmt;
	Unit unit;
	/* the steps of a fine and a coarse adjustment (see update_steps) */
	float smallstep;
	float largestep;
	/* the value scales with the sample rate (frequencies given as a fraction of it) */
	bool sr_dependent;
	/* only the named values (scale_points) are valid */
	bool enumeration;
	/* presentation hints (shown inline, display priority): kept with the descriptor,
	 * no view reads them */
	bool inline_ctrl;
	uint32_t display_priority;
	AutomationType type;
	/* named values (a plug-in's enumerations), in the plug-in's order */
	std::vector<std::pair<std::string, float>> scale_points;

	/* The value as the position of a fader or knob (0..1), and back. */
	float to_interface (float val, bool rotary = false) const;
	float from_interface (float fraction, bool rotary = false) const;
	/* Gain-like types move by factors, the others linearly: compute_delta gives the
	 * difference (or ratio) between two values, apply_delta applies it to a third,
	 * as a relative group move does. */
	bool is_linear () const;
	float compute_delta (float from, float to) const;
	float apply_delta (float val, float delta) const;

	/* Note names for a MIDI note number ("C4" is 60), and back (-1 when not a note).
	 * Without the octave the name is the pitch class alone ("C"); with the sharp
	 * sign the raised notes are written with "♯" rather than "#" (for display;
	 * midi_note_num reads the "#" form). */
	static std::string midi_note_name (uint8_t note, bool translate = true, bool with_octave = true, bool sharp_sign = false);
	static uint8_t midi_note_num (std::string const& name);

	/* sets the steps from the range: 1 for toggles, integers and enumerations, 0.01
	 * and 0.1 for dB, else a 300th and a 30th of the range */
	void update_steps ();
};

/* Text name of an automation type as written in saved state ("gain", "mute", ...). */
std::string auto_state_to_string (AutoState);
AutoState string_to_auto_state (std::string const&);
std::string automation_type_to_symbol (AutomationType);
AutomationType automation_type_from_symbol (std::string const&);

/* Gain law of faders.
 * the fader's law: position 0..1 from a gain factor and back (the _with_max forms
 * for faders whose top is not +6 dB) */
double gain_to_slider_position (gain_t g);
gain_t slider_position_to_gain (double pos);
double gain_to_slider_position_with_max (double g, double max_gain = 2.0);
double slider_position_to_gain_with_max (double pos, double max_gain = 2.0);

/* gain factor from dB (0 below about -318 dB), and dB from a factor */
inline float
dB_to_coefficient (float dB)
{
	return dB > -318.8f ? powf (10.0f, dB * 0.05f) : 0.0f;
}

inline float
fast_coefficient_to_dB (float coeff)
{
	return 20.0f * log10f (coeff);
}

inline float
accurate_coefficient_to_dB (float coeff)
{
	return 20.0f * log10f (coeff);
}

} /* namespace VELMOR */
