// Cost per sample of every channel-strip processor at 48 kHz with 256-sample
// blocks, and of whole track strips (input stage, EQ, compressor, gate, pan
// and sum). "core_pct" is the share of one core that one instance (or one
// track's strip) needs in real time.
#include "host.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

using namespace testhost;

namespace {

constexpr unsigned long rate = 48000;
constexpr size_t block = 256;

// One running instance with in-place stereo buffers and engaged switches.
struct Instance {
	explicit Instance (unsigned long id) : d (Library::get ().by_id (id))
	{
		h = d->instantiate (d, rate);
		controls.assign (d->PortCount, 0.0f);
		for (unsigned long q = 0; q < d->PortCount; ++q) {
			const auto pd = d->PortDescriptors[q];
			if (LADSPA_IS_PORT_CONTROL (pd)) {
				controls[q] = LADSPA_IS_PORT_INPUT (pd) ? default_value (d->PortRangeHints[q]) : 0.0f;
				const std::string name = d->PortNames[q];
				if (LADSPA_IS_PORT_INPUT (pd) && name.find ("Solo") == std::string::npos &&
				    (name == "hidden" || LADSPA_IS_HINT_TOGGLED (d->PortRangeHints[q].HintDescriptor)))
					controls[q] = 1.0f;
				if (name == "gain") controls[q] = 1.0f;
				d->connect_port (h, q, &controls[q]);
			}
		}
		if (d->activate) d->activate (h);
	}
	~Instance ()
	{
		if (d->deactivate) d->deactivate (h);
		d->cleanup (h);
	}
	// Connects the instance in place on the given channel buffers.
	void connect (float* l, float* r)
	{
		int in = 0, out = 0;
		for (unsigned long q = 0; q < d->PortCount; ++q) {
			const auto pd = d->PortDescriptors[q];
			if (!LADSPA_IS_PORT_AUDIO (pd)) continue;
			float* b = LADSPA_IS_PORT_INPUT (pd) ? (in++ == 0 ? l : r) : (out++ == 0 ? l : r);
			d->connect_port (h, q, b);
		}
	}
	void run () { d->run (h, block); }
	const LADSPA_Descriptor* d;
	LADSPA_Handle h;
	std::vector<float> controls;
};

// Wall time of the timed loop, for the per-sample and real-time counters.
struct Clock {
	std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now ();
	double seconds () const { return std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count (); }
};

void set_counters (benchmark::State& state, const Clock& clock)
{
	const double samples = double (state.iterations ()) * double (block);
	const double elapsed = clock.seconds ();
	state.SetItemsProcessed (int64_t (samples));
	state.counters["ns_per_sample"] = elapsed / samples * 1e9;
	// share of one core needed to run in real time at 48 kHz, in percent
	state.counters["core_pct"] = elapsed / (samples / double (rate)) * 100.0;
}

void BM_Processor (benchmark::State& state)
{
	const unsigned long id = (unsigned long) state.range (0);
	Instance p (id);
	std::vector<float> l = sine (997.0, rate, block, 0.3), r = sine (1499.0, rate, block, 0.3);
	const std::vector<float> l0 = l, r0 = r;
	p.connect (l.data (), r.data ());
	state.SetLabel (p.d->Label);
	Clock clock;
	for (auto _ : state) {
		std::memcpy (l.data (), l0.data (), block * sizeof (float));
		std::memcpy (r.data (), r0.data (), block * sizeof (float));
		p.run ();
		benchmark::DoNotOptimize (l.data ());
	}
	set_counters (state, clock);
}

BENCHMARK (BM_Processor)
    ->Arg (9300)->Arg (9399)->Arg (9380)->Arg (9381)->Arg (9382)->Arg (9304)->Arg (9305)->Arg (9336)->Arg (9337)
    ->Arg (9339)->Arg (9396)->Arg (9385)->Arg (9398)->Arg (9390)->Arg (9395)->Arg (9388)->Arg (9387);

// A track strip: mono pre stage on each channel, EQ, compressor, gate, pan
// and the sum into a stereo bus.
void BM_TrackStrip (benchmark::State& state)
{
	const bool modelled = state.range (0) != 0;
	Instance preL (9300), preR (9300);
	Instance eq (modelled ? 9398 : 9399), comp (modelled ? 9390 : 9380), gate (modelled ? 9395 : 9385), pan (9396);
	std::vector<float> l = sine (997.0, rate, block, 0.3), r = sine (1499.0, rate, block, 0.3);
	const std::vector<float> l0 = l, r0 = r;
	std::vector<float> busL (block), busR (block);
	preL.connect (l.data (), l.data ());
	preR.connect (r.data (), r.data ());
	for (Instance* i : {&eq, &comp, &gate, &pan}) i->connect (l.data (), r.data ());
	state.SetLabel (modelled ? "modelled EQ, compressor, gate" : "console EQ, compressor, gate");
	Clock clock;
	for (auto _ : state) {
		std::memcpy (l.data (), l0.data (), block * sizeof (float));
		std::memcpy (r.data (), r0.data (), block * sizeof (float));
		preL.run ();
		preR.run ();
		eq.run ();
		comp.run ();
		gate.run ();
		pan.run ();
		for (size_t i = 0; i < block; ++i) {
			busL[i] += l[i];
			busR[i] += r[i];
		}
		benchmark::DoNotOptimize (busL.data ());
	}
	set_counters (state, clock);
}

BENCHMARK (BM_TrackStrip)->Arg (0)->Arg (1);

// Denormal and non-finite input must not make processing slower.
void BM_DenormalInput (benchmark::State& state)
{
	Instance p ((unsigned long) state.range (0));
	std::vector<float> l (block, 1e-40f), r (block, 1e-40f);
	p.connect (l.data (), r.data ());
	state.SetLabel (p.d->Label);
	Clock clock;
	for (auto _ : state) {
		std::fill (l.begin (), l.end (), 1e-40f);
		std::fill (r.begin (), r.end (), 1e-40f);
		p.run ();
		benchmark::DoNotOptimize (l.data ());
	}
	set_counters (state, clock);
}

BENCHMARK (BM_DenormalInput)->Arg (9399)->Arg (9398)->Arg (9387);

} // namespace

BENCHMARK_MAIN ();
