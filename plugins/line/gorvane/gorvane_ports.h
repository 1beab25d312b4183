// The phaser's ports: the processor's port numbers and the table the
// Turtle description is written from. The stereo variant adds the right
// channel's LFO offset and the right audio pair.
#pragma once

#include "dsp/port_table.h"

#define GORVANE_PATH "/lv2/zpPhaser"

namespace gorvane {

using namespace line_dsp;

enum Port {
	P_CONTROL = 0, P_NOTIFY = 1, P_MIX = 2, P_REGEN = 3, P_MODE = 4, P_LOFREQ = 5, P_RANGE = 6, P_SHAPE = 7,
	P_BIAS = 8, P_OFFSET = 9, P_PERIOD = 10, P_STEP = 11,   // 11..18
	P_SYNC = 19, P_BPM = 20, P_PHASE = 21, P_LIMIT = 22,
	P_IN_L = 23, P_OUT_L = 24, P_STEREO_OFFSET = 25, P_IN_R = 26, P_OUT_R = 27,
	P_COUNT = 28
};

// Saw Up and Saw Down run the barber-pole stages, each on its own saw LFO
// eight periods long, in place of the swept ones. A change of mode starts
// the stages afresh at the next block.
inline constexpr ScalePoint MODES[] = {{0, "Vintage"}, {1, "Wide"}, {2, "Tight"},
                                       {3, "Sprung"}, {4, "Saw Up"}, {5, "Saw Down"}};
inline constexpr ScalePoint SHAPES[] = {{0, "Sine"}, {1, "Tri-Saw"}, {2, "Triangle"},
                                        {3, "Freeform"}, {4, "Stepped"}, {5, "Manual"}};
inline constexpr ScalePoint SYNCS[] = {{0, "Free Run"}, {1, "Host Sync"}, {2, "Sync Play"}};

// Every control is read at the start of each block (mix in %, frequencies
// in Hz, range in octaves, period in beats); the mix glides to its value in
// some 10 ms, the LFO moves the stages every 32 samples (64 above 60 kHz)
// and each stage glides toward where it is sent. The control sequence
// brings the host's time:Position, which Host Sync and Sync Play follow
// (see line_dsp::LfoClock).
inline constexpr PortDef COMMON[] = {
	atom_in("control", "Control", TIME_POSITION),
	atom_out("notify", "Notify"),
	control("mix", "Wet/Dry Mix", 50, 0, 100),
	control("regen", "Regeneration", 0.5f, 0, 1),
	choice("mode", "Mode", 0, MODES),
	control("lofreq", "Low Frequency", 200, 40, 1000, LOGARITHMIC),
	control("range", "Frequency Range (Octaves)", 2, 0, 4),
	choice("shape", "LFO Shape", 0, SHAPES),
	control("bias", "LFO Bias", 0.78f, 0, 1),
	control("offset", "LFO Phase Offset", 0, 0, 1),
	control("period", "LFO Period (Beats)", 4, 0.25f, 16),
	control("step1", "Step 1", 0.1f, 0, 1),
	control("step2", "Step 2", 0.3f, 0, 1),
	control("step3", "Step 3", 0.5f, 0, 1),
	control("step4", "Step 4", 0.7f, 0, 1),
	control("step5", "Step 5", 0.9f, 0, 1),
	control("step6", "Step 6", 0.7f, 0, 1),
	control("step7", "Step 7", 0.5f, 0, 1),
	control("step8", "Step 8", 0.3f, 0, 1),
	choice("sync", "Sync", 0, SYNCS),
	control("bpm", "BPM", 120, 40, 208),
	// Written in every block: the LFO's cycle position (the GUI's marker),
	// and 1 while the regeneration limiter held the feedback back.
	output("phase", "LFO Phase", 0, 1),
	output("limit", "Regeneration Limiter", 0, 1, TOGGLED),
};
inline constexpr PortDef STEREO[] = {
	audio_in("in", "Input"), audio_out("out", "Output"),
	control("stereo_offset", "Offset", 0.5f, 0, 1),
	audio_in("in_r", "Input Right"), audio_out("out_r", "Output Right"),
};

// Needs urid:map. The notify port carries an empty sequence in every block
// (the GUI reads the phase output, no messages), so 64 bytes do. No
// latency, no state.
inline constexpr PluginDef INFO = {
	"gorvane", GORVANE_PATH, "ZP Phaser", "lv2:PhaserPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO), "/mono", "/stereo",
	true, false, 64, false};

static_assert(port_is(INFO, false, P_LIMIT, "limit") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, true, P_STEREO_OFFSET, "stereo_offset") && port_is(INFO, true, P_OUT_R, "out_r"));

} // namespace gorvane
