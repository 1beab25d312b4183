// Processing cost per stereo frame of the channel-strip processors and of
// the line's plug-ins at 48 kHz (256-frame blocks), each against the
// cheapest other plug-in doing the same job and against a baseline build of
// the same plug-ins.
//
//   dsp_cost_bench [BASELINE_DIR|-] [filter] [rounds]
//
// BASELINE_DIR holds an earlier build's plug-ins (ladspa/miltrave.so and
// lv2/<bundle>.lv2/). Ours, the baseline's and the other plug-in run in
// turn, round by round, in thread CPU time, so a busy machine weighs on
// each alike; each figure is the median of the rounds, each ratio the median
// of the rounds' ratios. The other plug-ins are looked for in the LV2 folders
// of LV2_PATH (or /usr/lib/lv2 and /usr/local/lib/lv2); where one is not
// installed its figure measured once beside ours (README.md) stands in for
// it, marked so.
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

struct Case {
	const char* name;
	std::vector<Stage> ours;
	bool dynamics;   // run on the swelled input
	// The cheapest other plug-in doing the same job (none: empty), and its
	// cost measured beside ours on 1 January 2027 (README.md), ns per stereo
	// frame, for when it is not installed here.
	const char* peer = nullptr;
	std::vector<Stage> theirs = {};
	double stand_in = 0.0;
};

std::string line_uri(const char* path) { return std::string(LINE_URI_BASE) + path; }
Stage line(const char* path, std::vector<std::pair<uint32_t, float>> controls) { return lv2(line_uri(path), controls); }

const char* const LSP = "http://lsp-plug.in/plugins/lv2/";
const char* const CALF = "http://calf.sourceforge.net/plugins/";
std::string lsp(const char* name) { return std::string(LSP) + name; }
std::string calf(const char* name) { return std::string(CALF) + name; }

// LSP's parametric EQ with a 48 dB/oct high-pass at 60 Hz and low-pass at
// 12 kHz around `bells` bells of +-4 dB; with no filters, the bells alone.
Stage lsp_eq(int bells, bool filters)
{
	std::vector<std::pair<std::string, float>> c;
	int k = 0;
	auto band = [&](float type, float f, float g, float slope) {
		const std::string n = std::to_string(k++);
		c.push_back({"ft_" + n, type});
		c.push_back({"f_" + n, f});
		c.push_back({"g_" + n, g});
		c.push_back({"s_" + n, slope});
		c.push_back({"q_" + n, 1.0f});
	};
	if (filters) {
		band(2, 60, 1, 3);
		band(4, 12000, 1, 3);
	}
	for (int b = 0; b < bells; ++b)
		band(1, 100.0f * std::pow(1.6f, (float)b), gain_of(b % 2 ? -4.0f : 4.0f), 0);
	return lv2_named(lsp("para_equalizer_x16_stereo"), c);
}

// LSP's graphic EQ, its bands alternately +-4 dB.
Stage lsp_graphic(int bands)
{
	std::vector<std::pair<std::string, float>> c;
	for (int b = 0; b < bands; ++b)
		c.push_back({"g_" + std::to_string(b), gain_of(b % 2 ? -4.0f : 4.0f)});
	return lv2_named(lsp(bands == 32 ? "graph_equalizer_x32_stereo" : "graph_equalizer_x16_stereo"), c);
}

// The dynamics settings both sides share: compressor -20 dB, 4:1, 10/80 ms,
// 2 dB knee; expander/gate -20 dB, 2:1, 24 dB range, 10/80 ms.
Stage calf_comp()
{
	return lv2_named(calf("Compressor"),
	           std::vector<std::pair<std::string, float>>{
	               {"threshold", gain_of(-20)}, {"ratio", 4}, {"attack", 10}, {"release", 80}, {"knee", gain_of(2)}});
}

Stage lsp_gate()
{
	return lv2_named(lsp("gate_stereo"), {
	                                   {"gt", gain_of(-20)}, {"gr", gain_of(-24)}, {"at", 10}, {"rt", 80}});
}

std::vector<std::pair<uint32_t, float>> alternate_bands(uint32_t first, int n)
{
	std::vector<std::pair<uint32_t, float>> c;
	for (int b = 0; b < n; ++b)
		c.push_back({first + b, b % 2 ? -4.0f : 4.0f});
	return c;
}

std::vector<Case> cases()
{
	const auto kembrol = [](float mode) {
		return line("/lv2/vq-eg/stereo", {{2, mode}, {3, 2}, {5, -20}, {6, 24}, {10, 10}, {11, 80}, {13, 1}});
	};
	// ZAM's LV2 build wants an options feature this host does not give: its LADSPA build, the same DSP
	const Stage zam_delay = mono(ladspa_file("/usr/lib/ladspa/ZamDelay-ladspa.so", 1515013196,
	                                         {{3, 375}, {4, 0}, {5, 6000}, {8, 0.5f}, {9, 0.3f}}));
	return {
	    {"strip de-esser 9387", {ladspa(9387, {{3, -40}})}, true},
	    {"strip denoiser 9388", {ladspa(9388, {})}, true},
	    {"strip gate 9385", {ladspa(9385, {})}, true},
	    {"strip EQ 9399", {ladspa(9399, {})}, false},
	    {"strip compressor 9380", {ladspa(9380, {})}, true},
	    {"strip limiter 9339", {ladspa(9339, {})}, true, "LSP Limiter stereo", {lv2(lsp("limiter_stereo"))}, 15.5},
	    {"tavrene console EQ",
	     {line("/lv2/ZAVU/stereo", {{2, 1}, {4, 6}, {7, 1}, {12, 1}, {17, 1}, {22, 1}, {27, 1}, {32, 1}, {37, 1},
	                                {42, 1}, {43, 4}, {47, 1}, {48, 8}})},
	     false, "LSP Parametric EQ x16, 10 filters", {lsp_eq(8, true)}, 22.6},
	    {"yastrin host EQ", {line("/lv2/orbelle-eq/stereo", {{1, 4}, {3, -3}, {6, 5}, {9, -2}, {12, 3}, {15, -4}})},
	     false, "LSP Parametric EQ x16, 6 filters", {lsp_eq(6, false)}, 16.6},
	    {"hilbrek de-esser (-50 dB)", {line("/lv2/vq-ds/stereo", {{0, -50}})}, true, "Calf Deesser (-50 dB)",
	     {lv2_named(calf("Deesser"), {{"threshold", gain_of(-50)}})}, 36.9},
	    {"welkran lookahead compressor", {line("/lv2/vq-lc/stereo", {{0, -20}})}, true, "Calf Compressor",
	     {calf_comp()}, 18.7},
	    {"quenlar delay (defaults)", {line("/lv2/osk_delay/stereo", {})}, false, "Calf Vintage Delay",
	     {lv2_named(calf("VintageDelay"), {
	                                    {"timing", 1}, {"ms", 375}, {"feedback", 0.3f}, {"amount", 0.5f}, {"dry", 0.5f}})},
	     19.2},
	    {"quenlar delay, 8 sub-samples", {line("/lv2/osk_delay/stereo", {{9, 0}, {19, -6}, {24, 0.5f}, {31, 1}})},
	     false},
	    {"kembrol gate", {kembrol(0)}, true, "LSP Gate stereo", {lsp_gate()}, 22.3},
	    {"kembrol expander", {kembrol(1)}, true, "LSP Gate stereo", {lsp_gate()}, 22.3},
	    // a gate on sixteen bands' levels against learned profiles (at its
	    // defaults, nothing learned): LSP's gate does the broadband part of its job
	    {"nurvell tom gate (defaults)", {line("/lv2/vq-tg#stereo", {})}, true, "LSP Gate stereo", {lsp_gate()}, 22.3},
	    {"zindrel host compressor", {line("/lv2/orbelle-comp/stereo", {{3, 4}, {4, -20}})}, true, "Calf Compressor",
	     {calf_comp()}, 18.7},
	    {"cavrolt host expander", {line("/lv2/orbelle-exp/stereo", {{3, 2}, {4, -20}})}, true, "LSP Gate stereo",
	     {lsp_gate()}, 22.3},
	    {"quorvel, 31 bands", {line("/lv2/vq-me/stereo", alternate_bands(5, 31))}, false, "LSP Graphic EQ x32",
	     {lsp_graphic(32)}, 542.0},
	    {"tembrel, 10 bands", {line("/lv2/vq-eq/stereo", alternate_bands(1, 10))}, false, "LSP Graphic EQ x16",
	     {lsp_graphic(16)}, 263.0},
	    {"sorquin reverb", {line("/lv2/quellorn_plus/stereo", {{0, 0.5f}})}, false, "Calf Reverb",
	     {lv2(calf("Reverb"))}, 59.4},
	    {"belvoss delay x2", {mono(line("/lv2/orbelle-delay", {{4, 0}, {5, 375}, {7, 50}, {8, 30}, {9, 6000}}))},
	     false, "ZamDelay x2", {zam_delay}, 19.2},
	    {"dastrel multiband compressor", {line("/lv2/vq-mc/stereo", {{0, -40}})}, true, "Calf Multiband Compressor",
	     {lv2(calf("MultibandCompressor"))}, 300.3},
	};
}

} // namespace

int main(int argc, char** argv)
{
	const std::string baseline_dir = argc > 1 && std::strcmp(argv[1], "-") != 0 ? argv[1] : "";
	const std::string filter = argc > 2 ? argv[2] : "";
	const int rounds = argc > 3 ? std::max(3, std::atoi(argv[3])) : 31;

	lv2_test::PluginWorld ours_world, then_world, peer_world;
	load_bundles(ours_world, LINE_LV2_DIR);
	const Source now = {dlopen(MILTRAVE_PATH, RTLD_NOW | RTLD_LOCAL), &ours_world};
	Source then;
	if (!baseline_dir.empty()) {
		then.ladspa = dlopen((baseline_dir + "/ladspa/miltrave.so").c_str(), RTLD_NOW | RTLD_LOCAL);
		load_bundles(then_world, baseline_dir + "/lv2");
		then.world = &then_world;
		if (!then.ladspa)
			std::fprintf(stderr, "no baseline strip library in %s/ladspa\n", baseline_dir.c_str());
	}
	load_installed_bundles(peer_world);
	const Source peers = {nullptr, &peer_world};
	notes();
	swelled();

	std::printf("ns per stereo frame, medians of %d rounds of %d blocks of %u frames in thread CPU time\n", rounds,
	            BLOCKS_PER_ROUND, BLOCK);
	std::printf("%-30s %9s %9s %7s %9s %8s  %s\n", "processor", "ours", "before", "/before", "peer", "/peer", "peer");
	bool stood_in = false;
	for (const Case& c : cases()) {
		if (!filter.empty() && std::string(c.name).find(filter) == std::string::npos)
			continue;
		const Input& in = c.dynamics ? swelled() : notes();
		Chain a(now, c.ours, in);
		if (!a.ok()) {
			std::printf("%-30s %9s\n", c.name, "missing");
			continue;
		}
		Chain b(then, c.ours, in);
		Chain p(peers, c.theirs, in);
		const Figures f = compare(a, b, p, rounds, BLOCKS_PER_ROUND);
		stood_in = print_row(c.name, 30, f, c.stand_in, c.peer) || stood_in;
	}
	if (stood_in)
		std::printf("* not installed here: the figure measured beside ours once (README.md) stands in for it\n");
	return 0;
}
