// The console EQ's ports: the processor's port numbers and the table the
// Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define TAVRENE_PATH "/lv2/ZAVU"

namespace tavrene {

using namespace line_dsp;

enum Port {
	P_CONTROL = 0,
	P_NOTIFY = 1,
	P_BAND0 = 2,       // 2 + 5k: on, type, gain, freq, q
	P_SECT_A = 42,     // on, shape, gain, freq, width
	P_SECT_B = 47,
	P_TRIM = 52,
	P_IN_LEVEL = 53,
	P_OUT_LEVEL = 54,
	P_IN_L = 55,
	P_OUT_L = 56,
	P_IN_R = 57,
	P_OUT_R = 58,
	P_COUNT = 59
};

inline constexpr ScalePoint BAND_TYPES[] = {
	{0, "Flat"}, {1, "LP 6dB/oct"}, {2, "HP 6dB/oct"}, {3, "LP 12dB/oct"}, {4, "HP 12dB/oct"},
	{5, "Lo Shelf"}, {6, "Hi Shelf"}, {7, "Lo Shelf (zero)"}, {8, "Hi Shelf (zero)"}, {9, "Bell"},
	{10, "Search"}, {11, "Symmetric Lo Shelf"}, {12, "Notch"}};

inline constexpr ScalePoint SECTION_SHAPES[] = {
	{0, "Flat"}, {1, "HP 12dB/oct"}, {2, "HP 24dB/oct"}, {3, "HP 36dB/oct"}, {4, "HP 48dB/oct"},
	{5, "LP 12dB/oct"}, {6, "LP 24dB/oct"}, {7, "LP 36dB/oct"}, {8, "LP 48dB/oct"},
	{9, "Hi Shelf 12dB/oct"}, {10, "Hi Shelf 24dB/oct"}, {11, "Hi Shelf 36dB/oct"},
	{12, "Hi Shelf 48dB/oct"}, {13, "Lo Shelf 12dB/oct"}, {14, "Lo Shelf 24dB/oct"},
	{15, "Lo Shelf 36dB/oct"}, {16, "Lo Shelf 48dB/oct"}, {17, "Wide Notch"}};

#define TAVRENE_BAND(k, freq)                                                \
	toggle("band" #k "_on", "Band " #k " On", 0),                            \
	choice("band" #k "_type", "Band " #k " Type", 9, BAND_TYPES),            \
	control("band" #k "_gain", "Band " #k " Gain", 0, -18, 18),              \
	control("band" #k "_freq", "Band " #k " Frequency", freq, 20, 20000, LOGARITHMIC), \
	control("band" #k "_q", "Band " #k " Q", 1, 0.1f, 100, LOGARITHMIC)

#define TAVRENE_SECTION(s, S, shape, freq)                                   \
	toggle("sec" #s "_on", "Section " #S " On", 0),                          \
	choice("sec" #s "_shape", "Section " #S " Shape", shape, SECTION_SHAPES), \
	control("sec" #s "_gain", "Section " #S " Gain", 0, -18, 18),            \
	control("sec" #s "_freq", "Section " #S " Frequency", freq, 20, 15000, LOGARITHMIC), \
	control("sec" #s "_width", "Section " #S " Width", 1, 0.1f, 100, LOGARITHMIC)

inline constexpr PortDef COMMON[] = {
	atom_in("control", "Control"),
	atom_out("notify", "Notify"),
	TAVRENE_BAND(1, 100), TAVRENE_BAND(2, 200), TAVRENE_BAND(3, 400), TAVRENE_BAND(4, 800),
	TAVRENE_BAND(5, 1600), TAVRENE_BAND(6, 3200), TAVRENE_BAND(7, 6400), TAVRENE_BAND(8, 12800),
	TAVRENE_SECTION(a, A, 2, 60),
	TAVRENE_SECTION(b, B, 6, 12000),
	control("trim", "Trim", 0, -20, 20),
	output("level_in", "Input Level", 0, 1),
	output("level_out", "Output Level", 0, 1),
};

#undef TAVRENE_BAND
#undef TAVRENE_SECTION

inline constexpr PluginDef INFO = {
	"tavrene", TAVRENE_PATH, "VA-RI Rudovoz AD", "lv2:EQPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	true, true, 2048, false};

static_assert(port_is(INFO, false, P_BAND0 + 5 * 7 + 4, "band8_q"));
static_assert(port_is(INFO, false, P_SECT_B, "secb_on"));
static_assert(port_is(INFO, false, P_OUT_LEVEL, "level_out"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace tavrene
