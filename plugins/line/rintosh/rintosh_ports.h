// The bass character EQ's ports: the processor's port numbers and the table
// the Turtle description is written from.
#pragma once

#include "dsp/character_ports.h"

#define RINTOSH_PATH "/lv2/BassEq"

namespace rintosh {

using namespace line_dsp;

enum { NOTES = 64 };
// The Body/Clarity ports come first (line_dsp::CharacterPort).
enum Port {
	P_LEVEL0 = 10, P_NOTE = 74, P_LATENCY = 75,
	P_IN_L = 76, P_OUT_L = 77, P_IN_R = 78, P_OUT_R = 79,
	P_COUNT = 80
};

// Note k is a semitone above note k - 1, note 0 C#1 (34.6 Hz), the last E6 (1319 Hz).
// The Body/Clarity controls are taken every 128 samples (256 above
// 60 kHz) and glide in. Each note's pair follows whether its note is the
// tracked one through a 20 ms lag and cross-fades over 20 ms. The ratios (up
// to about 20) set each filter at that multiple of the note.
inline constexpr PortDef COMMON[] = {
	LINE_CHARACTER_CONTROLS(20.158737f),
	LINE_NOTE_LEVELS_0_TO_9, LINE_NOTE_LEVELS_10(1), LINE_NOTE_LEVELS_10(2), LINE_NOTE_LEVELS_10(3),
	LINE_NOTE_LEVELS_10(4), LINE_NOTE_LEVELS_10(5),
	LINE_NOTE_LEVEL(60), LINE_NOTE_LEVEL(61), LINE_NOTE_LEVEL(62), LINE_NOTE_LEVEL(63),
	// Note levels: log2 of each note's energy (one unit is 3 dB), and the
	// tracked note's number; written every 1024 samples (2048 above 60 kHz).
	output("note", "Detected Note", 0, NOTES - 1, INTEGER),
	// The look-ahead the pairs fade in behind: 2048 samples up to 60 kHz,
	// 4096 above, written in every block (also while audio is unconnected)
	// so the host can compensate it from the first run.
	output("latency", "Latency", 0, 4096, INTEGER | REPORTS_LATENCY),
};

// No messages, no state; the GUI draws from the control and level ports.
inline constexpr PluginDef INFO = {
	"rintosh", RINTOSH_PATH, "VQ-BC Bass Character", "lv2:EQPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_LEVEL0 + NOTES - 1, "level63"));
static_assert(port_is(INFO, false, P_LATENCY, "latency"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace rintosh
