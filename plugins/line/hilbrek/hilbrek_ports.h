// The de-esser's ports: the processor's port numbers and the table the
// Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define HILBREK_PATH "/lv2/vq-ds"

namespace hilbrek {

using namespace line_dsp;

enum Port {
	P_THRESHOLD = 0, P_ESS_DEPTH = 1, P_HF_IN = 2, P_HI_DEPTH = 3, P_SOLO_ESS = 4, P_SOLO_HI = 5,
	P_ESS_FREQ = 6, P_HIGH_FREQ = 7, P_ATTACK = 8,
	P_ACTIVITY = 9, P_RESERVED = 10, P_ESS_LEVEL = 11, P_IN_LEVEL = 12,
	P_IN_L = 13, P_OUT_L = 14, P_IN_R = 15, P_OUT_R = 16,
	P_COUNT = 17
};

// Threshold and depths in dB, crossovers in Hz, attack in ms. Every control
// is taken every 64 samples (128 above 60 kHz), and the depths, crossovers
// and solo switches glide or cross-fade in over the following updates.
// Nothing is taken while the attack port is unconnected.
inline constexpr PortDef COMMON[] = {
	control("threshold", "Master Threshold", -30, -60, 0),
	control("ess_depth", "Ess Depth", 10, 0, 12),
	toggle("hf_in", "HF In", 0),
	control("hi_depth", "Hi Depth", 3, 0, 12),
	toggle("solo_ess", "Solo Ess", 0),
	toggle("solo_hi", "Solo Hi", 0),
	control("ess_freq", "Ess Crossover Frequency", 4000, 200, 8000, LOGARITHMIC),
	control("high_freq", "High Crossover Frequency", 9000, 2000, 12000, LOGARITHMIC),
	control("attack", "Attack", 1, 0.2f, 20, LOGARITHMIC),
	// Peak-held readings written every 1024 samples (2048 above 60 kHz), so a
	// short block may write none: how much the cut works (falling back over
	// about 100 ms), a reserved output that always reads 0 (it keeps the
	// port numbers of the meters after it), and the sibilance band's
	// envelope and the input's peak amplitude, both falling by a factor of
	// ten per second.
	output("activity", "De-essing Activity", 0, 1),
	output("reserved", "Reserved", 0, 1),
	output("ess_level", "Sibilance Level", 0, 1),
	output("in_level", "Input Level", 0, 1),
};

// No latency, no messages, no state. The stereo variant detects on both
// channels together and cuts both alike.
inline constexpr PluginDef INFO = {
	"hilbrek", HILBREK_PATH, "VQ-DS De-Esser", "lv2:DynamicsPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_IN_LEVEL, "in_level") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace hilbrek
