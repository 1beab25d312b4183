// Our plug-ins and the other plug-ins doing the same job, hosted side by
// side for the cost benches: chains of LADSPA and LV2 processors run block
// by block on the same stereo input, timed in thread CPU time, their rounds
// alternated so a busy machine weighs on each alike.
//
// A chain's stages run out of place (each stage reads the buffer the one
// before it wrote), as a host that cannot rely on a plug-in working in
// place runs it. A mono stage runs one instance a channel. Bench thread only.
#pragma once

#include "testhost/plugin_world.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dsp_peer {

constexpr double RATE = 48000.0;
constexpr uint32_t BLOCK = 256;

// Ten seconds of the input the figures are measured on: two harmonic notes
// with noise 26 dB below them; `swelled` puts them under a 1 Hz swell from
// -40 to -6 dB, for the dynamics processors and the strips.
struct Input {
	std::vector<float> l, r;
};
const Input& notes();
const Input& swelled();

// One plug-in of a chain: a LADSPA processor (by unique ID) of the library
// the chain's source has opened or of a library file of its own, or an LV2
// plug-in (by URI). Controls not given keep their defaults; for LADSPA
// `engage` sets every toggled or "hidden" control but the solos, as a
// console strip at work has them.
struct Stage {
	unsigned long ladspa_id = 0;
	std::string library;   // empty: the source's
	std::string uri;
	std::vector<std::pair<uint32_t, float>> by_index;
	std::vector<std::pair<std::string, float>> by_symbol;
	bool mono = false;
	bool engage = false;
};
Stage ladspa(unsigned long id, std::vector<std::pair<uint32_t, float>> controls, bool engage = true);
Stage ladspa_file(std::string library, unsigned long id, std::vector<std::pair<uint32_t, float>> controls);
Stage lv2(std::string uri, std::vector<std::pair<uint32_t, float>> controls = {});
Stage lv2_named(std::string uri, std::vector<std::pair<std::string, float>> controls);
Stage mono(Stage s);

// Where a chain's plug-ins come from: a LADSPA library and an LV2 world.
struct Source {
	void* ladspa = nullptr;
	lv2_test::PluginWorld* world = nullptr;
};

// Every bundle of a folder of LV2 bundles loaded into the world.
void load_bundles(lv2_test::PluginWorld& world, const std::string& dir);
// Every bundle of the folders of LV2_PATH (by default /usr/lib/lv2 and
// /usr/local/lib/lv2), where the other plug-ins are installed.
void load_installed_bundles(lv2_test::PluginWorld& world);

class Chain {
public:
	// Empty (ok() false) where a stage's plug-in is not in the source.
	Chain(const Source& source, const std::vector<Stage>& stages, const Input& input);
	~Chain();
	Chain(const Chain&) = delete;
	Chain& operator=(const Chain&) = delete;
	bool ok() const { return _ok; }
	// The next block of the input through every stage.
	void run_block();

	struct Unit;

private:
	std::vector<std::unique_ptr<Unit>> _units;
	const Input& _input;
	size_t _pos = 0;
	bool _ok = false;
	alignas(64) float _buf[2][2][BLOCK];   // [ping-pong][channel]
};

// Ours beside an earlier build of ours and the other plug-in, those of the
// three that run (before and peer may be empty chains): `rounds` rounds of
// `blocks` blocks of each in turn after four untimed ones, the order
// reversed every other round, each round timed in this thread's CPU time;
// each figure the median of its rounds in ns per stereo frame, each ratio
// the median of the rounds' ours / before and ours / peer.
struct Figures {
	double ours = 0.0, before = 0.0, peer = 0.0;
	double to_before = 0.0, to_peer = 0.0;
	bool has_before = false, has_peer = false;
};
Figures compare(Chain& ours, Chain& before, Chain& peer, int rounds, int blocks);

// One row of a bench's table: the name in `width` columns, the figures, and
// where the peer did not run, `stand_in` (ns per stereo frame, 0: none) marked
// '*'; true where a stand-in was printed.
bool print_row(const char* name, int width, const Figures& f, double stand_in, const char* peer_label);

// 10^(db / 20)
float gain_of(float db);

} // namespace dsp_peer
