// The tom gate's ports: the processor's port numbers and the table the
// Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define NURVELL_PATH "/lv2/vq-tg"

namespace nurvell {

using namespace line_dsp;

enum Port {
	P_CONTROL = 0, P_NOTIFY = 1,
	P_LEARN_TOMS = 2, P_LEARN_SPILL = 3, P_UNUSED = 4, P_AUTOMATION = 5,
	P_THRESHOLD = 6, P_HOLD = 7, P_RELEASE = 8, P_DEPTH = 9,
	P_SCORE = 10, P_GAIN = 11, P_LEARNED = 12, P_LATENCY = 13,
	P_IN_L = 14, P_OUT_L = 15, P_IN_R = 16, P_OUT_R = 17,
	P_COUNT = 18
};

enum { BANDS = 16 };

// The learn switches, read at the start of each block: switching one on
// clears its profile and each band then keeps the loudest level heard until
// it is switched off. The threshold (on the detector score, 0..1) is read
// per block too; hold and release (ms) and depth (dB) are taken every 64
// samples (128 above 60 kHz).
inline constexpr PortDef COMMON[] = {
	atom_in("control", "Control"),
	atom_out("notify", "Notify"),
	toggle("learn_toms", "Learn Toms", 0),
	toggle("learn_spill", "Learn Spill", 0),
	control("unused", "Unused", 0, 0, 1),
	toggle("automation", "Gate Automation Value", 0),
	control("threshold", "Trigger Threshold", 0.5f, 0, 1),
	control("hold", "Hold Time", 150, 0, 300),
	control("release", "Release Time", 150, 1, 500),
	control("depth", "Depth", 12, 0, 48),
	// Written at the end of every block: the score against the profiles, the
	// gate's gain (linear), which profiles are learned (1 toms, 2 spill,
	// 3 both) and the look-ahead delay (2048 samples up to 60 kHz, 4096 above).
	output("score", "Detector Score", 0, 10),
	output("gain", "Gate Gain", 0, 1),
	output("learned", "Learned Profiles", 0, 3, INTEGER),
	output("latency", "Latency", 0, 4096, INTEGER | REPORTS_LATENCY),
};

// Needs urid:map. The two profiles are the plug-in's state (#state_tom,
// #state_spill, a vector of 16 floats each, stored only once learned); a
// restore takes a profile only when it has exactly that layout and every
// value is finite. The host may call save while the audio runs: save
// stores both profiles as the last block that learned left them (handed
// over without a lock, never half updated), so a save during learning
// stores the profiles learned so far. While the GUI's enable message holds, the
// processor sends the input spectrum every 1024 samples (2048 above 60 kHz)
// and both profiles after any change, a GUI that opens included.
inline constexpr PluginDef INFO = {
	"nurvell", NURVELL_PATH, "VQ-TG Tom Gate", "lv2:GatePlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "#mono", "#stereo",
	true, true, 1024, true};

static_assert(port_is(INFO, false, P_LATENCY, "latency") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace nurvell
