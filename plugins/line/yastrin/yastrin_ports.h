// The host EQ's ports: a low shelf, four bells, a high shelf, a master gain
// and six band switches, then the audio of the mono or stereo variant.
#pragma once

#include "dsp/port_table.h"

#define YASTRIN_PATH "/lv2/orbelle-eq"

namespace yastrin {

using namespace line_dsp;

enum Port {
	P_LS_FREQ = 0, P_LS_GAIN = 1, P_B1_FREQ = 2, P_HS_FREQ = 14, P_HS_GAIN = 15, P_MASTER = 16,
	P_ENABLE = 17,   // 17 + band, band 0 the low shelf .. 5 the high shelf
	P_IN_L = 23, P_OUT_L = 24, P_IN_R = 25, P_OUT_R = 26,
	P_COUNT = 27
};
enum { BANDS = 6 };

// Frequency port of band b; its gain port follows, and a bell's bandwidth after that.
constexpr unsigned freq_port(int b)
{
	return b == 0 ? 0u : (b == 5 ? 14u : 3u * (b - 1) + 2u);
}

// Frequencies in Hz, gains in dB, bandwidths in octaves. The ports are
// read at the start of every block; each band's frequency, gain and
// bandwidth and the master gain glide to them in some 25 ms, and a band
// switched off glides to 0 dB first. A band at 0 dB costs nothing and
// starts from silence when it comes back.
inline constexpr PortDef COMMON[] = {
	control("ls_freq", "Low Shelf Frequency", 160, 20, 20000, LOGARITHMIC),
	control("ls_gain", "Low Shelf Gain", 0, -20, 20),
	control("b1_freq", "Band 1 Frequency", 300, 20, 20000, LOGARITHMIC),
	control("b1_gain", "Band 1 Gain", 0, -20, 20),
	control("b1_bw", "Band 1 Bandwidth", 1, 0.1f, 10, LOGARITHMIC),
	control("b2_freq", "Band 2 Frequency", 1000, 20, 20000, LOGARITHMIC),
	control("b2_gain", "Band 2 Gain", 0, -20, 20),
	control("b2_bw", "Band 2 Bandwidth", 1, 0.1f, 10, LOGARITHMIC),
	control("b3_freq", "Band 3 Frequency", 2500, 20, 20000, LOGARITHMIC),
	control("b3_gain", "Band 3 Gain", 0, -20, 20),
	control("b3_bw", "Band 3 Bandwidth", 1, 0.1f, 10, LOGARITHMIC),
	control("b4_freq", "Band 4 Frequency", 6000, 20, 20000, LOGARITHMIC),
	control("b4_gain", "Band 4 Gain", 0, -20, 20),
	control("b4_bw", "Band 4 Bandwidth", 1, 0.1f, 10, LOGARITHMIC),
	control("hs_freq", "High Shelf Frequency", 9000, 20, 20000, LOGARITHMIC),
	control("hs_gain", "High Shelf Gain", 0, -20, 20),
	control("master", "Master Gain", 0, -20, 20),
	toggle("ls_on", "Low Shelf", 1),
	toggle("b1_on", "Band 1", 1),
	toggle("b2_on", "Band 2", 1),
	toggle("b3_on", "Band 3", 1),
	toggle("b4_on", "Band 4", 1),
	toggle("hs_on", "High Shelf", 1),
};

// No latency, no messages, no state; the GUI computes its curve with the
// processor's own band model (yastrin_model.h).
inline constexpr PluginDef INFO = {
	"yastrin", YASTRIN_PATH, "QAV EQ", "lv2:EQPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_ENABLE + 5, "hs_on") && port_is(INFO, true, P_OUT_R, "out_r"));
static_assert(port_is(INFO, false, freq_port(4) + 2, "b4_bw") && INFO.port_count(true) == P_COUNT);

} // namespace yastrin
