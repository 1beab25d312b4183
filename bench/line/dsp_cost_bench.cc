// Processing cost per sample of the channel-strip processors and of the
// line's plug-ins at 48 kHz (stereo, 256-sample blocks), each run on the
// same program-like signal, against a baseline build of the same plug-ins.
//
//   dsp_cost_bench [BASELINE_DIR] [filter]
//
// BASELINE_DIR holds an earlier build's plug-ins (ladspa/miltrave.so and
// lv2/<bundle>.lv2/). The two builds of each processor run alternately in
// rounds, so a busy machine weighs on both alike; each figure is the median
// of the rounds. Without a baseline the ratio is taken to the figures
// recorded in README.md (BASELINE below).
//
// For the line's plug-ins the last column is the ratio to the cheapest
// other plug-in doing the same job, taken as a stand-in figure: the ratio
// measured once against that plug-in when ours cost the README's baseline
// figure, divided into that figure. It is derived, not measured here (the
// project does not run other implementations); README.md lists them.
#include "testhost/plugin_instance.h"
#include "testhost/plugin_world.h"

#include <dirent.h>
#include <dlfcn.h>
#include <ladspa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double RATE = 48000.0;
constexpr uint32_t BLOCK = 256;
constexpr int BLOCKS_PER_ROUND = 48;
constexpr int ROUNDS = 25;

struct Case {
	const char* name;
	unsigned long ladspa_id;   // 0: an LV2 plug-in
	const char* lv2_path;      // under the URI base
	std::vector<std::pair<uint32_t, float>> controls;
	double recorded;           // ns per stereo sample on main before the work (README.md)
	// The cheapest other plug-in doing the same job: its name and its
	// stand-in cost, ns per stereo sample (0: none given).
	const char* peer = nullptr;
	double peer_ns = 0.0;
};

// Stand-in cost of a peer: our baseline figure over the ratio once measured
// against the peer at that figure.
constexpr double stand_in(double baseline, double ratio)
{
	return baseline / ratio;
}

// Strip processors run with every switch engaged but the solos, as on a
// console strip at work; the line's plug-ins with the settings of line_bench.
const Case CASES[] = {
	{"strip de-esser 9387", 9387, nullptr, {{3, -40}}, 89.4},
	{"strip denoiser 9388", 9388, nullptr, {}, 49.9},
	{"strip gate 9385", 9385, nullptr, {}, 33.9},
	{"strip EQ 9399", 9399, nullptr, {}, 22.9},
	{"strip compressor 9380", 9380, nullptr, {}, 19.6},
	{"strip limiter 9339", 9339, nullptr, {}, 40.5, "LSP limiter", stand_in(40.5, 1.61)},
	{"tavrene console EQ", 0, "/lv2/ZAVU/stereo",
	 {{2, 1}, {4, 6}, {7, 1}, {12, 1}, {17, 1}, {22, 1}, {27, 1}, {32, 1}, {37, 1}, {42, 1}, {43, 4}, {47, 1}, {48, 8}},
	 60.4, "LSP parametric EQ", stand_in(60.4, 2.35)},
	{"yastrin host EQ", 0, "/lv2/orbelle-eq/stereo", {{1, 4}, {3, -3}, {6, 5}, {9, -2}, {12, 3}, {15, -4}}, 60.5,
	 "LSP parametric EQ", stand_in(60.5, 2.36)},
	{"hilbrek de-esser", 0, "/lv2/vq-ds/stereo", {{0, -40}}, 83.1, "Calf de-esser", stand_in(83.1, 2.03)},
	{"welkran lookahead compressor", 0, "/lv2/vq-lc/stereo", {{0, -24}}, 59.2,
	 "Calf compressor", stand_in(59.2, 1.17)},
	{"quenlar delay", 0, "/lv2/osk_delay/stereo", {{9, 0}, {19, -6}, {22, -12}, {24, 0.5f}}, 56.3,
	 "Calf delay", stand_in(56.3, 1.76)},
	{"quenlar delay, 8 sub-samples", 0, "/lv2/osk_delay/stereo", {{9, 0}, {19, -6}, {24, 0.5f}, {31, 1}}, 262.9},
	{"kembrol expander/gate", 0, "/lv2/vq-eg/stereo", {{5, -20}, {13, 1}}, 33.6, "LSP gate", stand_in(33.6, 1.08)},
	{"zindrel host compressor", 0, "/lv2/orbelle-comp/stereo", {{3, 4}, {4, -30}}, 39.2,
	 "Calf compressor", stand_in(39.2, 1.07)},
	{"cavrolt host expander", 0, "/lv2/orbelle-exp/stereo", {{3, 4}, {4, -10}}, 38.4,
	 "LSP gate", stand_in(38.4, 1.21)},
};

// Ten seconds of a program-like stereo signal: two tones, a sibilant band
// of noise coming and going, and steps in level, so every detector works.
struct Signal {
	std::vector<float> l, r;
	Signal()
	{
		const size_t n = 480000;
		l.resize(n);
		r.resize(n);
		uint32_t seed = 1;
		double hp = 0.0;
		for (size_t i = 0; i < n; ++i) {
			seed = seed * 1664525u + 1013904223u;
			const double w = (double)(int32_t)seed / 2147483648.0;
			const double hiss = w - hp;   // a crude high-pass of the noise
			hp = 0.6 * hp + 0.4 * w;
			const double t = i / RATE;
			const double level = (i / 24000) % 3 == 0 ? 0.05 : ((i / 24000) % 3 == 1 ? 0.3 : 0.6);
			const double ess = (i / 12000) % 2 ? 0.15 : 0.0;
			l[i] = (float)(level * std::sin(2 * M_PI * 220 * t) + ess * hiss);
			r[i] = (float)(level * std::sin(2 * M_PI * 331 * t) + ess * hiss * 0.8);
		}
	}
};

const Signal& signal()
{
	static Signal s;
	return s;
}

// A processor the bench can run block by block on its stereo buffers.
class Runner {
public:
	virtual ~Runner() {}
	virtual void run() = 0;
	float inl[BLOCK], inr[BLOCK], outl[BLOCK], outr[BLOCK];
	size_t pos = 0;
	void feed()
	{
		const Signal& s = signal();
		if (pos + BLOCK > s.l.size())
			pos = 0;
		std::memcpy(inl, &s.l[pos], sizeof inl);
		std::memcpy(inr, &s.r[pos], sizeof inr);
		pos += BLOCK;
	}
};

class LadspaRunner : public Runner {
public:
	LadspaRunner(void* lib, unsigned long id, const std::vector<std::pair<uint32_t, float>>& set)
	{
		auto fn = (LADSPA_Descriptor_Function)dlsym(lib, "ladspa_descriptor");
		for (unsigned long i = 0; fn && (d = fn(i)); ++i)
			if (d->UniqueID == id)
				break;
		if (!d)
			return;
		h = d->instantiate(d, (unsigned long)RATE);
		controls.assign(d->PortCount, 0.0f);
		int in = 0, out = 0;
		for (unsigned long q = 0; q < d->PortCount; ++q) {
			const auto pd = d->PortDescriptors[q];
			const LADSPA_PortRangeHint& hint = d->PortRangeHints[q];
			if (LADSPA_IS_PORT_CONTROL(pd)) {
				if (LADSPA_IS_PORT_INPUT(pd)) {
					controls[q] = default_of(hint);
					const std::string name = d->PortNames[q];
					if (name.find("Solo") == std::string::npos &&
					    (name == "hidden" || LADSPA_IS_HINT_TOGGLED(hint.HintDescriptor)))
						controls[q] = 1.0f;
				}
				d->connect_port(h, q, &controls[q]);
			} else if (LADSPA_IS_PORT_INPUT(pd))
				d->connect_port(h, q, in++ == 0 ? inl : inr);
			else
				d->connect_port(h, q, out++ == 0 ? outl : outr);
		}
		for (const auto& c : set)
			controls[c.first] = c.second;
		if (d->activate)
			d->activate(h);
	}
	~LadspaRunner()
	{
		if (h)
			d->cleanup(h);
	}
	bool ok() const { return h != nullptr; }
	void run() override { d->run(h, BLOCK); }

private:
	static float default_of(const LADSPA_PortRangeHint& h)
	{
		const int k = h.HintDescriptor & LADSPA_HINT_DEFAULT_MASK;
		const float lo = h.LowerBound, hi = h.UpperBound;
		const bool lg = LADSPA_IS_HINT_LOGARITHMIC(h.HintDescriptor) && lo > 0 && hi > 0;
		auto mix = [&](float t) {
			return lg ? (float)std::exp(std::log(lo) * (1 - t) + std::log(hi) * t) : lo * (1 - t) + hi * t;
		};
		switch (k) {
		case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
		case LADSPA_HINT_DEFAULT_LOW: return mix(0.25f);
		case LADSPA_HINT_DEFAULT_MIDDLE: return mix(0.5f);
		case LADSPA_HINT_DEFAULT_HIGH: return mix(0.75f);
		case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
		case LADSPA_HINT_DEFAULT_1: return 1.0f;
		case LADSPA_HINT_DEFAULT_100: return 100.0f;
		case LADSPA_HINT_DEFAULT_440: return 440.0f;
		default: return 0.0f;
		}
	}
	const LADSPA_Descriptor* d = nullptr;
	LADSPA_Handle h = nullptr;
	std::vector<float> controls;
};

class Lv2Runner : public Runner {
public:
	Lv2Runner(lv2_test::PluginWorld& world, const std::string& uri,
	          const std::vector<std::pair<uint32_t, float>>& set)
	    : p(world, uri, RATE)
	{
		if (!p.ok())
			return;
		for (const auto& c : set)
			p.set(c.first, c.second);
		p.activate();
		const auto& ins = p.audio_inputs();
		const auto& outs = p.audio_outputs();
		for (size_t k = 0; k < ins.size(); ++k)
			p.connect(ins[k], k == 0 ? inl : inr);
		for (size_t k = 0; k < outs.size(); ++k)
			p.connect(outs[k], k == 0 ? outl : outr);
	}
	bool ok() const { return p.ok(); }
	void run() override { p.run(BLOCK); }

private:
	lv2_test::PluginInstance p;
};

// Every bundle of a folder of LV2 bundles in one lilv world.
std::unique_ptr<lv2_test::PluginWorld> world_of(const std::string& dir)
{
	auto w = std::make_unique<lv2_test::PluginWorld>();
	if (DIR* d = opendir(dir.c_str())) {
		while (dirent* e = readdir(d)) {
			const std::string n = e->d_name;
			if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lv2") == 0)
				w->load_bundle(dir + "/" + n + "/");
		}
		closedir(d);
	}
	return w;
}

double seconds_of_round(Runner& r)
{
	const auto t0 = std::chrono::steady_clock::now();
	for (int b = 0; b < BLOCKS_PER_ROUND; ++b) {
		r.feed();
		r.run();
	}
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

struct Build {
	void* ladspa = nullptr;
	std::unique_ptr<lv2_test::PluginWorld> world;
	std::unique_ptr<Runner> make(const Case& c)
	{
		if (c.ladspa_id) {
			if (!ladspa)
				return nullptr;
			auto r = std::make_unique<LadspaRunner>(ladspa, c.ladspa_id, c.controls);
			return r->ok() ? std::move(r) : nullptr;
		}
		const std::string uri = std::string(LINE_URI_BASE) + c.lv2_path;
		if (!world || !world->plugin(uri))
			return nullptr;
		auto r = std::make_unique<Lv2Runner>(*world, uri, c.controls);
		return r->ok() ? std::move(r) : nullptr;
	}
};

} // namespace

int main(int argc, char** argv)
{
	const std::string baseline_dir = argc > 1 ? argv[1] : "";
	const std::string filter = argc > 2 ? argv[2] : "";
	Build now, then;
	now.ladspa = dlopen(MILTRAVE_PATH, RTLD_NOW | RTLD_LOCAL);
	now.world = world_of(LINE_LV2_DIR);
	if (!baseline_dir.empty()) {
		then.ladspa = dlopen((baseline_dir + "/ladspa/miltrave.so").c_str(), RTLD_NOW | RTLD_LOCAL);
		then.world = world_of(baseline_dir + "/lv2");
		if (!then.ladspa)
			std::fprintf(stderr, "no baseline strip library in %s/ladspa\n", baseline_dir.c_str());
	}
	signal();
	std::printf("%-32s %12s %12s %8s %12s %8s\n", "processor", "ns/sample", "before", "ratio", "peer**", "/peer");
	for (const Case& c : CASES) {
		if (!filter.empty() && std::string(c.name).find(filter) == std::string::npos)
			continue;
		auto a = now.make(c);
		if (!a) {
			std::printf("%-32s %12s\n", c.name, "missing");
			continue;
		}
		auto b = then.make(c);
		std::vector<double> ta, tb;
		for (int w = 0; w < 4; ++w) {
			seconds_of_round(*a);
			if (b)
				seconds_of_round(*b);
		}
		for (int k = 0; k < ROUNDS; ++k) {
			ta.push_back(seconds_of_round(*a));
			if (b)
				tb.push_back(seconds_of_round(*b));
		}
		const double per = 1e9 / (BLOCKS_PER_ROUND * (double)BLOCK);
		const double na = median(ta) * per;
		const double nb = b ? median(tb) * per : c.recorded;
		if (c.peer_ns > 0)
			std::printf("%-32s %12.1f %12.1f%s %7.2f %12.1f %8.2f  (%s)\n", c.name, na, nb, b ? " " : "*", na / nb,
			            c.peer_ns, na / c.peer_ns, c.peer);
		else
			std::printf("%-32s %12.1f %12.1f%s %7.2f\n", c.name, na, nb, b ? " " : "*", na / nb);
	}
	if (baseline_dir.empty())
		std::printf("* the figure recorded before the work (README.md); pass a baseline build's folder to measure it\n");
	std::printf("** a stand-in for the cheapest other plug-in doing the same job: derived from the ratio measured\n"
	            "   once against it (issue 48, at the baseline figures of README.md), not measured here\n");
	return 0;
}
