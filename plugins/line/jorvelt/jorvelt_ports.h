// The spectral compressor's ports: the processor's port numbers and the
// table the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define JORVELT_PATH "/lv2/SpectComp"

namespace jorvelt {

using namespace line_dsp;

enum Port {
	P_CONTROL = 0, P_NOTIFY = 1,
	P_RANGE = 2, P_DEPTH1 = 3,   // 3..8: group depths
	P_THRESHOLD = 9, P_SPAN = 10, P_TRIM = 11,
	P_LATENCY = 12,
	P_IN_L = 13, P_OUT_L = 14, P_IN_R = 15, P_OUT_R = 16,
	P_COUNT = 17
};

enum { BANDS = 18, GROUPS = 6 };

inline constexpr ScalePoint RANGES[] = {{0, "Low"}, {1, "Low Mid"}, {2, "Mid"}, {3, "Hi Mid"}, {4, "Hi"}, {5, "Full Range"}};

// Depths, threshold, span and trim in dB; a group's depth is the deepest
// cut its three bands may make. Every control is taken every 64 samples,
// whatever the block size, and nothing while the trim port is unconnected;
// the trim and the cuts glide in, and a change of range moves the bands'
// frequencies as they glide.
inline constexpr PortDef COMMON[] = {
	atom_in("control", "Control"),
	atom_out("notify", "Notify"),
	choice("range", "Frequency Range", 5, RANGES),
	control("depth1", "Group 1 Depth", -6, -24, 0), control("depth2", "Group 2 Depth", -6, -24, 0),
	control("depth3", "Group 3 Depth", -6, -24, 0), control("depth4", "Group 4 Depth", -6, -24, 0),
	control("depth5", "Group 5 Depth", -6, -24, 0), control("depth6", "Group 6 Depth", -6, -24, 0),
	control("threshold", "Threshold", -30, -60, 0),
	control("span", "Compression Span", 12, 0, 40),
	control("trim", "Output Trim", 0, -12, 12),
	// The detectors' look-ahead: 512 samples up to 60 kHz, 1024 above;
	// written in every block, also while the audio is unconnected.
	output("latency", "Latency", 0, 1024, INTEGER | REPORTS_LATENCY),
};

// Needs urid:map. While the GUI's enable message holds, every block sends
// one object: the input's held peak and each band's cut (dB) and level, about
// 240 bytes, so a host that runs short blocks gets a message per block.
// No state.
inline constexpr PluginDef INFO = {
	"jorvelt", JORVELT_PATH, "VQ-SC Spectral Compressor", "lv2:CompressorPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	true, true, 1024, false};

static_assert(port_is(INFO, false, P_LATENCY, "latency") && port_is(INFO, false, P_DEPTH1 + 5, "depth6"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace jorvelt
