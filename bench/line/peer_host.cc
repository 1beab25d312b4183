/*
 * Builds chains of LADSPA and LV2 plug-ins from Stage descriptions, runs them over a fixed
 * synthetic signal and compares their CPU time. A Chain turns each Stage into one or two units
 * wired to its own pair of buffers, and counts as ok only if every stage could be made. compare()
 * runs the chains that are ok in alternating order and reduces the rounds to medians, which
 * print_row() writes out. The input signals are built once and shared, so all chains read the same
 * samples.
 */
#include "peer_host.h"

#include "testhost/plugin_instance.h"

#include <dirent.h>
#include <dlfcn.h>
#include <ladspa.h>
#include <lilv/lilv.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

namespace dsp_peer {

namespace {

// Two notes (A3 and E4, six harmonics falling 1/k) in both channels, each
// channel its own noise 26 dB below the notes' RMS, the notes' peak at 1
// before `shape`.
Input make_input(double (*shape)(double t))
{
	const size_t n = (size_t)(10 * RATE);
	std::vector<double> tone(n);
	double peak = 0.0, power = 0.0;
	for (size_t i = 0; i < n; ++i) {
		const double t = i / RATE;
		double v = 0.0;
		for (int k = 1; k <= 6; ++k)
			v += (std::sin(2 * M_PI * 220.0 * k * t) + 0.8 * std::sin(2 * M_PI * 329.63 * k * t + 0.3 * k)) / k;
		tone[i] = v;
		peak = std::max(peak, std::fabs(v));
		power += v * v;
	}
	const double rms = std::sqrt(power / n) / peak;
	// Uniform noise between -a and a has an RMS of a / sqrt(3), hence the factor. With a tone RMS
	// of 0.25 the amplitude is 0.25 * 0.0501 * 1.732, about 0.022.
	const double noise = rms * std::pow(10.0, -26.0 / 20.0) * std::sqrt(3.0);   // uniform noise of that RMS
	Input in;
	in.l.resize(n);
	in.r.resize(n);
	// The fixed seed makes the noise the same on every run, so figures from different runs rest on
	// the same input.
	uint32_t seed = 1;
	auto white = [&] {
		seed = seed * 1664525u + 1013904223u;
		// Read as signed, the 32-bit state spans -1 up to just below 1.
		return (double)(int32_t)seed / 2147483648.0;
	};
	for (size_t i = 0; i < n; ++i) {
		const double g = shape(i / RATE);
		const double x = tone[i] / peak;
		in.l[i] = (float)(g * (x + noise * white()));
		// A further draw and a tone at 0.9 keep the right channel from being a copy of the left.
		in.r[i] = (float)(g * (0.9 * x + noise * white()));
	}
	return in;
}

double half(double) { return 0.5; }
// Swings once a second between -23 + 17 = -6 dB (gain 0.5) and -23 - 17 = -40 dB (gain 0.01),
// taking the dynamics processors above and below their thresholds.
double swell(double t) { return std::pow(10.0, (-23.0 + 17.0 * std::sin(2 * M_PI * t)) / 20.0); }

// Works out a port's default from its hint. The in-between defaults are mixed on a log scale only
// if both bounds are above zero, where a logarithm exists: the middle of 20 to 20,000 is then
// about 632, against 10,010 on a linear scale. A port without a default hint gets 0.
float default_of(const LADSPA_PortRangeHint& h)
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

} // namespace

const Input& notes()
{
	static const Input in = make_input(half);
	return in;
}

const Input& swelled()
{
	static const Input in = make_input(swell);
	return in;
}

Stage ladspa(unsigned long id, std::vector<std::pair<uint32_t, float>> controls, bool engage)
{
	Stage s;
	s.ladspa_id = id;
	s.by_index = std::move(controls);
	s.engage = engage;
	return s;
}

// A stage with a library name of its own is loaded from that file, whatever Source it is run with;
// its switches stay at their defaults.
Stage ladspa_file(std::string library, unsigned long id, std::vector<std::pair<uint32_t, float>> controls)
{
	Stage s = ladspa(id, std::move(controls), false);
	s.library = std::move(library);
	return s;
}

Stage lv2(std::string uri, std::vector<std::pair<uint32_t, float>> controls)
{
	Stage s;
	s.uri = std::move(uri);
	s.by_index = std::move(controls);
	return s;
}

Stage lv2_named(std::string uri, std::vector<std::pair<std::string, float>> controls)
{
	Stage s;
	s.uri = std::move(uri);
	s.by_symbol = std::move(controls);
	return s;
}

Stage mono(Stage s)
{
	s.mono = true;
	return s;
}

// A folder that cannot be opened adds nothing and raises no error.
void load_bundles(lv2_test::PluginWorld& world, const std::string& dir)
{
	if (DIR* d = opendir(dir.c_str())) {
		while (dirent* e = readdir(d)) {
			const std::string n = e->d_name;
			if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lv2") == 0)
				world.load_bundle(dir + "/" + n + "/");
		}
		closedir(d);
	}
}

void load_installed_bundles(lv2_test::PluginWorld& world)
{
	// An empty LV2_PATH counts as unset, and empty entries such as the middle of "a::b" are passed
	// over.
	const char* path = std::getenv("LV2_PATH");
	std::stringstream s(path && *path ? path : "/usr/lib/lv2:/usr/local/lib/lv2");
	for (std::string d; std::getline(s, d, ':');)
		if (!d.empty())
			load_bundles(world, d);
}

// One stage: one instance for the two channels, or one a channel.
struct Chain::Unit {
	virtual ~Unit() {}
	virtual bool ok() const = 0;
	// in[c] to out[c] for the stage's channels
	virtual void connect(const float* const* in, float* const* out) = 0;
	virtual void run() = 0;
};

namespace {

class LadspaUnit : public Chain::Unit {
public:
	LadspaUnit(void* lib, const Stage& s)
	{
		auto fn = lib ? (LADSPA_Descriptor_Function)dlsym(lib, "ladspa_descriptor") : nullptr;
		// The descriptor function returns null past its last plug-in, which ends the loop and
		// leaves d null when the id is not there.
		for (unsigned long i = 0; fn && (d = fn(i)); ++i)
			if (d->UniqueID == s.ladspa_id)
				break;
		if (!d)
			return;
		h = d->instantiate(d, (unsigned long)RATE);
		if (!h)
			return;
		// Sized once, before any port is connected: the plug-in keeps pointers into this vector,
		// so it must not grow afterwards.
		controls.assign(d->PortCount, 0.0f);
		for (unsigned long q = 0; q < d->PortCount; ++q) {
			const auto pd = d->PortDescriptors[q];
			const LADSPA_PortRangeHint& hint = d->PortRangeHints[q];
			if (LADSPA_IS_PORT_AUDIO(pd)) {
				(LADSPA_IS_PORT_INPUT(pd) ? ins : outs).push_back(q);
				continue;
			}
			if (LADSPA_IS_PORT_INPUT(pd)) {
				controls[q] = default_of(hint);
				const std::string name = d->PortNames[q];
				// With engage set, switches are turned on along with a port called "hidden"; Solo
				// ports keep their defaults.
				if (s.engage && name.find("Solo") == std::string::npos &&
				    (name == "hidden" || LADSPA_IS_HINT_TOGGLED(hint.HintDescriptor)))
					controls[q] = 1.0f;
			}
			// Control outputs get a cell too, since LADSPA wants every port connected before it
			// runs.
			d->connect_port(h, q, &controls[q]);
		}
		// Applied after the defaults, so the stage's own settings win; an index beyond the last
		// port is ignored.
		for (const auto& c : s.by_index)
			if (c.first < controls.size())
				controls[c.first] = c.second;
		if (d->activate)
			d->activate(h);
	}
	~LadspaUnit() override
	{
		if (h) {
			if (d->deactivate)
				d->deactivate(h);
			d->cleanup(h);
		}
	}
	bool ok() const override { return h != nullptr && !ins.empty() && !outs.empty(); }
	void connect(const float* const* in, float* const* out) override
	{
		// Ports past the second share the second buffer: of three inputs, the last two both read
		// in[1].
		for (size_t k = 0; k < ins.size(); ++k)
			d->connect_port(h, ins[k], const_cast<float*>(in[std::min<size_t>(k, 1)]));
		for (size_t k = 0; k < outs.size(); ++k)
			d->connect_port(h, outs[k], out[std::min<size_t>(k, 1)]);
	}
	void run() override { d->run(h, BLOCK); }

private:
	const LADSPA_Descriptor* d = nullptr;
	LADSPA_Handle h = nullptr;
	std::vector<float> controls;
	std::vector<unsigned long> ins, outs;
};

class Lv2Unit : public Chain::Unit {
public:
	Lv2Unit(lv2_test::PluginWorld& world, const Stage& s)
	{
		if (!world.plugin(s.uri))
			return;
		p = std::make_unique<lv2_test::PluginInstance>(world, s.uri, RATE);
		if (!p->ok())
			return;
		for (const auto& c : s.by_index)
			p->set(c.first, c.second);
		const LilvPlugin* plugin = world.plugin(s.uri);
		for (const auto& c : s.by_symbol) {
			LilvNode* sym = lilv_new_string(world.world(), c.first.c_str());
			const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, sym);
			lilv_node_free(sym);
			// A wrong symbol stops the program, where a plug-in that is not installed merely
			// leaves the unit not ok.
			if (!port)
				throw std::runtime_error(s.uri + " has no port " + c.first);
			p->set(lilv_port_get_index(plugin, port), c.second);
		}
		p->activate();
	}
	bool ok() const override { return p && p->ok(); }
	void connect(const float* const* in, float* const* out) override
	{
		const auto& i = p->audio_inputs();
		const auto& o = p->audio_outputs();
		for (size_t k = 0; k < i.size(); ++k)
			p->connect(i[k], const_cast<float*>(in[std::min<size_t>(k, 1)]));
		for (size_t k = 0; k < o.size(); ++k)
			p->connect(o[k], out[std::min<size_t>(k, 1)]);
	}
	void run() override { p->run(BLOCK); }

private:
	std::unique_ptr<lv2_test::PluginInstance> p;
};

std::unique_ptr<Chain::Unit> make_unit(const Source& src, const Stage& s)
{
	std::unique_ptr<Chain::Unit> u;
	if (s.ladspa_id && !s.library.empty()) {
		// opened once for the program's life, as a host keeps its plug-in libraries
		static std::map<std::string, void*> opened;
		auto it = opened.find(s.library);
		// A failed dlopen is stored as null as well, so that file is not tried again.
		if (it == opened.end())
			it = opened.emplace(s.library, dlopen(s.library.c_str(), RTLD_NOW | RTLD_LOCAL)).first;
		u = std::make_unique<LadspaUnit>(it->second, s);
	} else if (s.ladspa_id)
		u = std::make_unique<LadspaUnit>(src.ladspa, s);
	else if (src.world)
		u = std::make_unique<Lv2Unit>(*src.world, s);
	return u && u->ok() ? std::move(u) : nullptr;
}

} // namespace

// Stages pass the signal to and fro between two buffer pairs: the first reads pair 0 and writes
// pair 1, the second reads 1 and writes 0. The units hold pointers into _buf, so a Chain has to
// stay where it was built.
Chain::Chain(const Source& source, const std::vector<Stage>& stages, const Input& input) : _input(input)
{
	std::memset(_buf, 0, sizeof _buf);
	int from = 0;
	for (const Stage& s : stages) {
		float* out[2] = {_buf[1 - from][0], _buf[1 - from][1]};
		const float* in[2] = {_buf[from][0], _buf[from][1]};
		for (int c = 0; c < (s.mono ? 2 : 1); ++c) {
			auto u = make_unit(source, s);
			if (!u) {
				// One stage that cannot be made drops the whole chain, as timing the rest would
				// give too low a cost.
				_units.clear();
				return;
			}
			if (s.mono) {
				const float* i1[1] = {in[c]};
				float* o1[1] = {out[c]};
				u->connect(i1, o1);
			} else
				u->connect(in, out);
			_units.push_back(std::move(u));
		}
		from = 1 - from;
	}
	// An empty stage list is not ok either, which is how a case without a peer is left out.
	_ok = !_units.empty();
}

Chain::~Chain() {}

void Chain::run_block()
{
	// Starts over when less than a whole block is left. Each block is copied afresh into pair 0,
	// so a stage that wrote there does no harm.
	if (_pos + BLOCK > _input.l.size())
		_pos = 0;
	std::memcpy(_buf[0][0], &_input.l[_pos], sizeof _buf[0][0]);
	std::memcpy(_buf[0][1], &_input.r[_pos], sizeof _buf[0][1]);
	_pos += BLOCK;
	for (auto& u : _units)
		u->run();
}

namespace {

double thread_seconds()
{
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Rounds of `blocks` blocks of each chain in turn, the first chain first in
// even rounds and last in odd ones, after `warm` untimed rounds; ns per
// stereo frame of each chain's rounds, chain by chain.
std::vector<std::vector<double>> alternate(const std::vector<Chain*>& chains, int rounds, int blocks, int warm)
{
	const size_t n = chains.size();
	std::vector<std::vector<double>> ns(n);
	// Turns seconds per round into ns per frame: 48 blocks of 256 are 12,288 frames, so a round of
	// 1 ms comes to 81.4 ns.
	const double per = 1e9 / (blocks * (double)BLOCK);
	for (int r = -warm; r < rounds; ++r)
		for (size_t k = 0; k < n; ++k) {
			// Odd rounds go backwards, so no chain always has the same neighbour before it; the
			// push below repeats this index to file the time under the right chain.
			Chain& c = *chains[(r & 1) ? n - 1 - k : k];
			const double t0 = thread_seconds();
			for (int b = 0; b < blocks; ++b)
				c.run_block();
			const double t = thread_seconds() - t0;
			if (r >= 0)
				ns[(r & 1) ? n - 1 - k : k].push_back(t * per);
		}
	return ns;
}

// Takes its own copy to sort. An even count yields the upper of the two middle values.
double median(std::vector<double> v)
{
	if (v.empty())
		return 0.0;
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

// Divides round by round before taking the median, so a slowdown that hits both in one round
// largely cancels. Rounds of 10, 30, 20 against 20, 40, 10 give 0.5, 0.75, 2 and so 0.75, where
// the medians alone would give 1.
double median_ratio(const std::vector<double>& a, const std::vector<double>& b)
{
	std::vector<double> q;
	for (size_t k = 0; k < a.size() && k < b.size(); ++k)
		q.push_back(a[k] / b[k]);
	return median(q);
}

} // namespace

// `ours` must be ok, as it is run unchecked. It is always entry 0, `before` is entry 1 when
// present, and `peer`, added last, is found at the back.
Figures compare(Chain& ours, Chain& before, Chain& peer, int rounds, int blocks)
{
	std::vector<Chain*> run = {&ours};
	if (before.ok())
		run.push_back(&before);
	if (peer.ok())
		run.push_back(&peer);
	const auto ns = alternate(run, rounds, blocks, 4);
	Figures f;
	f.ours = median(ns[0]);
	if (before.ok()) {
		f.has_before = true;
		f.before = median(ns[1]);
		f.to_before = median_ratio(ns[0], ns[1]);
	}
	if (peer.ok()) {
		f.has_peer = true;
		f.peer = median(ns.back());
		f.to_peer = median_ratio(ns[0], ns.back());
	}
	return f;
}

bool print_row(const char* name, int width, const Figures& f, double stand_in, const char* peer_label)
{
	std::printf("%-*s %9.1f", width, name, f.ours);
	if (f.has_before)
		std::printf(" %9.1f %7.2f", f.before, f.to_before);
	else
		std::printf(" %9s %7s", "", "");
	const char* label = peer_label ? peer_label : "";
	if (f.has_peer) {
		std::printf(" %9.1f %8.2f  %s\n", f.peer, f.to_peer, label);
		return false;
	}
	if (stand_in > 0.0) {
		std::printf(" %8.1f* %8.2f  %s%s\n", stand_in, f.ours / stand_in, label, *label ? " (not installed)" : "");
		return true;
	}
	std::printf("\n");
	return false;
}

// Amplitude, not power: -20 dB gives 0.1.
float gain_of(float db) { return std::pow(10.0f, db / 20.0f); }

} // namespace dsp_peer
