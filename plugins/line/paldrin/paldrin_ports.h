// The vocal character EQ's ports: the processor's port numbers and the
// table the Turtle description is written from.
#pragma once

#include "dsp/character_ports.h"

#define PALDRIN_PATH "/lv2/VocalEq"

namespace paldrin {

using namespace line_dsp;

enum { NOTES = 50 };
// The Body/Clarity ports come first (line_dsp::CharacterPort).
enum Port {
	P_LEVEL0 = 10, P_NOTE = 60, P_LATENCY = 61,
	P_IN_L = 62, P_OUT_L = 63, P_IN_R = 64, P_OUT_R = 65,
	P_COUNT = 66
};

inline constexpr PortDef COMMON[] = {
	LINE_CHARACTER_CONTROLS(8.979696f),
	LINE_NOTE_LEVELS_0_TO_9, LINE_NOTE_LEVELS_10(1), LINE_NOTE_LEVELS_10(2), LINE_NOTE_LEVELS_10(3),
	LINE_NOTE_LEVELS_10(4),
	output("note", "Detected Note", 0, NOTES - 1, INTEGER),
	output("latency", "Latency", 0, 8192, INTEGER | REPORTS_LATENCY),
};

inline constexpr PluginDef INFO = {
	"paldrin", PALDRIN_PATH, "RA-ZI Doriv Idirazizu", "lv2:EQPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_LEVEL0 + NOTES - 1, "level49"));
static_assert(port_is(INFO, false, P_LATENCY, "latency"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace paldrin
