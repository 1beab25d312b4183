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

// The band types are line_dsp::StageType numbers; "Search" is the band-pass
// the GUI's solo turns a band into.
inline constexpr ScalePoint BAND_TYPES[] = {
	{0, "Flat"}, {1, "LP 6dB/oct"}, {2, "HP 6dB/oct"}, {3, "LP 12dB/oct"}, {4, "HP 12dB/oct"},
	{5, "Lo Shelf"}, {6, "Hi Shelf"}, {7, "Lo Shelf (zero)"}, {8, "Hi Shelf (zero)"}, {9, "Bell"},
	{10, "Search"}, {11, "Symmetric Lo Shelf"}, {12, "Notch"}};

// A section's slope is 1 to 4 cascaded second-order stages; the stages of
// the steeper high-passes are tuned below the set frequency (0.88 to 0.7
// times) and those of the steeper low-passes above it (1.2 to 1.5 times,
// at most 20 kHz).
inline constexpr ScalePoint SECTION_SHAPES[] = {
	{0, "Flat"}, {1, "HP 12dB/oct"}, {2, "HP 24dB/oct"}, {3, "HP 36dB/oct"}, {4, "HP 48dB/oct"},
	{5, "LP 12dB/oct"}, {6, "LP 24dB/oct"}, {7, "LP 36dB/oct"}, {8, "LP 48dB/oct"},
	{9, "Hi Shelf 12dB/oct"}, {10, "Hi Shelf 24dB/oct"}, {11, "Hi Shelf 36dB/oct"},
	{12, "Hi Shelf 48dB/oct"}, {13, "Lo Shelf 12dB/oct"}, {14, "Lo Shelf 24dB/oct"},
	{15, "Lo Shelf 36dB/oct"}, {16, "Lo Shelf 48dB/oct"}, {17, "Wide Notch"}};

// Gains in dB, frequencies in Hz, Q (a section's width is its Q). Every
// control is read at the start of each block and the filters take the
// values every 64 samples (128 above 60 kHz), gliding 2 % of the way per
// update; switching a band or section on or off cross-fades it.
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
	control("trim", "Trim", 0, -20, 20),   // dB, glided like the bands
	// Mean-square levels (power, not amplitude) of the louder channel with
	// a 40 ms average, peak-held and falling 10 dB per second; written every
	// 512 samples (1024 above 60 kHz), so a short block may write neither.
	output("level_in", "Input Level", 0, 1),
	output("level_out", "Output Level", 0, 1),
};

#undef TAVRENE_BAND
#undef TAVRENE_SECTION

// Needs urid:map (processor and GUI). While the GUI's enable message holds,
// the processor feeds its analyser with the left input and writes each new
// spectrum row (samplerate, row number, 241 floats in dB) to the notify
// port, which therefore needs 2048 bytes; the port is written as a valid
// sequence in every block, empty blocks included. No latency, no state.
inline constexpr PluginDef INFO = {
	"tavrene", TAVRENE_PATH, "VA-RI Rudovoz AD", "lv2:EQPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	true, true, 2048, false};

static_assert(port_is(INFO, false, P_BAND0 + 5 * 7 + 4, "band8_q"));
static_assert(port_is(INFO, false, P_SECT_B, "secb_on"));
static_assert(port_is(INFO, false, P_OUT_LEVEL, "level_out"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace tavrene
