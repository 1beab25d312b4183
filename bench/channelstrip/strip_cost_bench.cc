// Cost per stereo frame of whole strips of the channel-strip processors
// against the same job done by LSP's parametric EQ, compressor and gate in
// a row, at 48 kHz in 256-frame blocks on a swelling program-like input.
//
//   strip_cost_bench [BASELINE_DIR|-] [filter] [rounds]
//
// BASELINE_DIR holds an earlier build's ladspa/miltrave.so. Ours, the
// baseline's and the LSP chain run in turn, round by round, in thread CPU time;
// each figure is the median of the rounds, each ratio the median of the
// rounds' ratios. Where LSP's plug-ins are not installed (looked for in the
// folders of LV2_PATH, or /usr/lib/lv2 and /usr/local/lib/lv2) the chain's
// figure measured once beside ours (README.md) stands in for it, marked so.
#include "peer_host.h"
#include "testhost/plugin_world.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace dsp_peer;

namespace {

constexpr int BLOCKS_PER_ROUND = 48;
constexpr double LSP_CHAIN_STAND_IN = 77.6;   // ns per stereo frame, measured beside ours on 1 January 2027

std::string lsp(const char* name) { return std::string("http://lsp-plug.in/plugins/lv2/") + name; }

// The settings both sides share: EQ high-pass 60 Hz and low-pass 12 kHz
// (48 dB/oct at LSP), bells of +-4 dB; compressor -20 dB, 4:1, 10/80 ms,
// 2 dB knee; expander -20 dB, 2:1, 24 dB range, 10/80 ms.
std::vector<Stage> lsp_chain()
{
	std::vector<std::pair<std::string, float>> eq;
	int k = 0;
	auto band = [&](float type, float f, float g, float slope) {
		const std::string n = std::to_string(k++);
		eq.insert(eq.end(), {{"ft_" + n, type}, {"f_" + n, f}, {"g_" + n, g}, {"s_" + n, slope}, {"q_" + n, 1.0f}});
	};
	band(2, 60, 1, 3);
	band(4, 12000, 1, 3);
	for (int b = 0; b < 8; ++b)
		band(1, 100.0f * std::pow(1.6f, (float)b), gain_of(b % 2 ? -4.0f : 4.0f), 0);
	return {
	    lv2_named(lsp("para_equalizer_x16_stereo"), eq),
	    lv2_named(lsp("compressor_stereo"), {
	                                      {"al", gain_of(-20)}, {"cr", 4}, {"at", 10}, {"rt", 80}, {"kn", gain_of(-2)}}),
	    lv2_named(lsp("gate_stereo"), {
	                                {"gt", gain_of(-20)}, {"gr", gain_of(-24)}, {"at", 10}, {"rt", 80}}),
	};
}

// The console processors with every switch engaged but the solos.
const Stage console_comp = ladspa(9380, {{2, -20}, {6, 4}, {7, 10}, {8, 80}});
const Stage console_gate = ladspa(9385, {{2, 1}, {3, 2}, {5, -20}, {6, 24}, {9, 10}, {10, 80}});

struct Row {
	const char* name;
	std::vector<Stage> ours;
};

const std::vector<Row>& rows()
{
	static const std::vector<Row> r = {
	    {"console strip (9300 x2, 9399, 9380, 9385, 9396)",
	     {mono(ladspa(9300, {})), ladspa(9399, {}), console_comp, console_gate, ladspa(9396, {{1, 1}, {2, 0.5f}})}},
	    {"full track strip (9300 x2, 9388, 9385, 9399, 9380, 9387)",
	     {mono(ladspa(9300, {})), ladspa(9388, {}), console_gate, ladspa(9399, {}), console_comp,
	      ladspa(9387, {{3, -40}})}},
	    // The modelled processors' controls run from 0 to 1 over their
	    // ranges (skewed as their knobs are): high-pass 60 Hz, low-pass
	    // 12 kHz, the four bands as bells of +-4 dB; compressor -20 dB (its
	    // threshold control reads inverted), 4:1, release 0.1 s; expander
	    // -20 dB, 24 dB range, no hold, release 0.1 s.
	    {"modelled strip (9398, 9390, 9395)",
	     {ladspa(9398, {{5, 0.437f}, {6, 0.530f}, {8, 0.6f}, {10, 0.4f}, {13, 0.6f}, {16, 0.3788f}}),
	      ladspa(9390, {{4, 0.364f}, {5, 1.0f}, {6, 0.0f}, {7, 1.0f}, {9, 0.5f}}),
	      ladspa(9395, {{4, 0.0f}, {5, 0.25f}, {6, 0.6f}, {7, 0.0f}})}},
	};
	return r;
}

} // namespace

int main(int argc, char** argv)
{
	const std::string baseline_dir = argc > 1 && std::strcmp(argv[1], "-") != 0 ? argv[1] : "";
	const std::string filter = argc > 2 ? argv[2] : "";
	const int rounds = argc > 3 ? std::max(3, std::atoi(argv[3])) : 31;
	const Source ours = {dlopen(MILTRAVE_PATH, RTLD_NOW | RTLD_LOCAL), nullptr};
	if (!ours.ladspa) {
		std::fprintf(stderr, "%s: %s\n", MILTRAVE_PATH, dlerror());
		return 1;
	}
	Source then;
	if (!baseline_dir.empty()) {
		then.ladspa = dlopen((baseline_dir + "/ladspa/miltrave.so").c_str(), RTLD_NOW | RTLD_LOCAL);
		if (!then.ladspa)
			std::fprintf(stderr, "no baseline strip library in %s/ladspa\n", baseline_dir.c_str());
	}
	lv2_test::PluginWorld world;
	load_installed_bundles(world);
	const Source peers = {nullptr, &world};
	const Input& in = swelled();

	std::printf("ns per stereo frame, medians of %d rounds of %d blocks of %u frames in thread CPU time\n", rounds,
	            BLOCKS_PER_ROUND, BLOCK);
	bool stood_in = false;
	std::printf("%-58s %9s %9s %7s %9s %8s\n", "strip", "ours", "before", "/before", "LSP", "/LSP");
	for (const Row& r : rows()) {
		if (!filter.empty() && std::string(r.name).find(filter) == std::string::npos)
			continue;
		Chain a(ours, r.ours, in);
		Chain b(then, r.ours, in);
		Chain p(peers, lsp_chain(), in);
		if (!a.ok()) {
			std::printf("%-58s %9s\n", r.name, "missing");
			continue;
		}
		const Figures f = compare(a, b, p, rounds, BLOCKS_PER_ROUND);
		stood_in = print_row(r.name, 58, f, LSP_CHAIN_STAND_IN, nullptr) || stood_in;
	}
	std::printf("the LSP chain: Parametric EQ x16 (10 filters), Compressor and Gate, stereo%s\n",
	            stood_in ? "; * not installed here: its figure measured beside ours once (README.md) stands in" : "");
	return 0;
}
