// The tremolo/panner's ports: the processor's port numbers and the tables
// the Turtle description is written from. Three variants: mono, stereo and
// mono-in/stereo-out (INFO_MONO_STEREO), which has no right input.
#pragma once

#include "dsp/port_table.h"

#define LUNVASK_PATH "/lv2/zpTremolo"

namespace lunvask {

using namespace line_dsp;

enum Port {
	P_CONTROL = 0, P_NOTIFY = 1, P_ENABLE = 2, P_DEPTH = 3, P_PATH = 4, P_SHAPE = 5, P_BIAS = 6, P_OFFSET = 7,
	P_PERIOD = 8, P_STEPS = 9, P_STEP = 10,   // 10..25
	P_SYNC = 26, P_BPM = 27, P_PHASE = 28,
	P_IN_L = 29, P_OUT_L = 30, P_STEREO_OFFSET = 31, P_OUT_R = 32, P_IN_R = 33,
	P_COUNT = 34
};

inline constexpr ScalePoint PATHS[] = {{0, "Cut Lows"}, {1, "Cut Highs"}, {2, "Cut Hi/Low"}, {3, "Cut ALL"}};
inline constexpr ScalePoint SHAPES[] = {{0, "Swell"}, {1, "Sine"}, {2, "Triangle"}, {3, "Tri-Saw"},
                                        {4, "Swells"}, {5, "Linear"}, {6, "Gated"}};
inline constexpr ScalePoint SYNCS[] = {{0, "Free Run"}, {1, "Host Sync"}, {2, "Sync Play"}};

#define LUNVASK_STEP(n, v) control("step" #n, "Step " #n, v, 0, 1)

// Every control is read at the start of each block (depth in %, period in
// beats); the LFO sets the gain's target every 16 samples (32 above
// 60 kHz) and the gain and depth glide to it. With Enable off the input
// passes unchanged and the control sequence is not read, so the LFO clock
// stands until the plug-in is enabled again.
inline constexpr PortDef COMMON[] = {
	atom_in("control", "Control", TIME_POSITION),
	atom_out("notify", "Notify"),
	toggle("enable", "Enable", 1),
	control("depth", "Wet/Dry Mix", 25, 0, 100),
	choice("path", "Modulation Path", 3, PATHS),
	choice("shape", "LFO Shape", 1, SHAPES),
	control("bias", "LFO Bias", 0.78f, 0, 1),
	control("offset", "LFO Phase Offset", 0, 0, 1),
	control("period", "LFO Period (Beats)", 1, 0.25f, 16),
	control("steps", "Steps", 8, 1, 16, INTEGER),
	LUNVASK_STEP(1, 1), LUNVASK_STEP(2, 0.2f), LUNVASK_STEP(3, 0.6f), LUNVASK_STEP(4, 0.2f),
	LUNVASK_STEP(5, 0.8f), LUNVASK_STEP(6, 0.2f), LUNVASK_STEP(7, 0.6f), LUNVASK_STEP(8, 0.2f),
	LUNVASK_STEP(9, 1), LUNVASK_STEP(10, 0.2f), LUNVASK_STEP(11, 0.6f), LUNVASK_STEP(12, 0.2f),
	LUNVASK_STEP(13, 0.8f), LUNVASK_STEP(14, 0.2f), LUNVASK_STEP(15, 0.6f), LUNVASK_STEP(16, 0.2f),
	choice("sync", "Sync", 0, SYNCS),
	control("bpm", "BPM", 120, 40, 208),
	// The LFO's cycle position, for the GUI's marker; written while enabled.
	output("phase", "LFO Phase", 0, 1),
};
inline constexpr PortDef STEREO[] = {
	audio_in("in", "Input"), audio_out("out", "Output"),
	control("stereo_offset", "Offset", 0, 0, 1),
	audio_out("out_r", "Output Right"), audio_in("in_r", "Input Right"),
};
// The mono-in/stereo-out variant: its one input feeds both channels.
inline constexpr PortDef MONO_STEREO[] = {
	audio_in("in", "Input"), audio_out("out", "Output"),
	control("stereo_offset", "Offset", 0, 0, 1),
	audio_out("out_r", "Output Right"),
};

// Needs urid:map. The notify port carries an empty sequence in every block,
// so 64 bytes do. No latency, no state.
inline constexpr PluginDef INFO = {
	"lunvask", LUNVASK_PATH, "ZP Tremolo", "lv2:ModulatorPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO), "/mono", "/stereo",
	true, false, 64, false};
// The third descriptor, in the same bundle.
inline constexpr PluginDef INFO_MONO_STEREO = {
	"lunvask", LUNVASK_PATH, "ZP Tremolo (Mono to Stereo)", "lv2:ModulatorPlugin",
	ports_of(COMMON), ports_of(MONO_STEREO), {nullptr, 0}, "/mono_stereo", "",
	true, false, 64, false};

static_assert(port_is(INFO, false, P_PHASE, "phase") && port_is(INFO, true, P_IN_R, "in_r"));
static_assert(port_is(INFO_MONO_STEREO, false, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace lunvask
