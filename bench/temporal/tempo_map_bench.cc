/* Conversions on a tempo map with many tempo changes (a quarter of them
 * ramped), meter changes and a few bars-and-beats markers. */

#include <memory>

#include <benchmark/benchmark.h>

#include "zelt/xml.h"

#include "temporal/tempo.h"

using namespace Temporal;

namespace {

// The constructor's tempo counts as the first, so the loop adds `n_tempos` - 1 more, one every 4
// quarters; the last lies at quarter 4 * (`n_tempos` - 1).
std::shared_ptr<TempoMap>
make_busy_map (int n_tempos)
{
	auto m = std::make_shared<TempoMap> (Tempo (120.0, 4), Meter (4, 4));
	for (int i = 1; i < n_tempos; ++i) {
		// Spreads the tempos over 80 to 179 without randomness, so every run builds the same map:
		// i = 1 gives 117, i = 3 gives 91.
		double const npm = 80.0 + (i * 37) % 100;
		if (i % 4 == 0) {
			// A ramp ends at one and a half times its start: i = 4 goes from 128 to 192.
			m->set_tempo (Tempo (npm, npm * 1.5, 4), timepos_t (Beats (i * 4, 0)));
		} else {
			m->set_tempo (Tempo (npm, 4), timepos_t (Beats (i * 4, 0)));
		}
		if (i % 16 == 0) {
			// Cycles through 3 to 7 beats a bar: i = 16 gives 4/4, i = 32 gives 5/4. A map of 10
			// tempos never gets here and keeps its one meter.
			m->set_meter (Meter (3 + i % 5, 4), timepos_t (Beats (i * 4, 0)));
		}
	}
	for (int k = 1; k <= 4; ++k) {
		// The extra superclocks push the marker off the exact quarter. The position is asked for
		// anew in each round, from the map as the earlier markers left it.
		superclock_t const s = m->superclock_at (Beats (n_tempos * k, 0)) + 12345;
		m->set_bartime (BBT_Time (1000 * k, 1, 0), timepos_t::from_superclock (s), "marker");
	}
	return m;
}

// The same 4096 pseudo-random positions on every run, made before the timing starts. The count is
// a power of two, so the benchmarks can wrap their index with `& 4095`.
struct Positions {
	std::vector<Beats> beats;
	std::vector<superclock_t> sclocks;
	explicit Positions (TempoMap const& m, int n_tempos)
	{
		uint64_t s = 12345;
		superclock_t const end = m.superclock_at (Beats (n_tempos * 4, 0));
		for (int i = 0; i < 4096; ++i) {
			// Unsigned overflow is the generator's modulus here. Its low bits repeat after short
			// periods, which is why the values below are shifted down before the remainder is
			// taken.
			s = s * 6364136223846793005ULL + 1442695040888963407ULL;
			// Covers the whole stretch of tempo changes: 10 tempos give ticks from 0 to 76799. The
			// product is formed in `int`, which holds up to about 279,000 tempos.
			beats.push_back (Beats::ticks ((int64_t) ((s >> 11) % (uint64_t) (n_tempos * 4 * 1920))));
			sclocks.push_back ((superclock_t) ((s >> 13) % (uint64_t) end));
		}
	}
};

void
BM_SuperclockAtBeats (benchmark::State& state)
{
	int const n = (int) state.range (0);
	auto m = make_busy_map (n);
	Positions p (*m, n);
	size_t i = 0;
	for (auto _ : state) {
		// Successive positions are unrelated, so a lookup gains little from the one before it.
		benchmark::DoNotOptimize (m->superclock_at (p.beats[i++ & 4095]));
	}
	state.SetItemsProcessed (state.iterations ());
}

void
BM_QuartersAtSuperclock (benchmark::State& state)
{
	int const n = (int) state.range (0);
	auto m = make_busy_map (n);
	Positions p (*m, n);
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize (m->quarters_at_superclock (p.sclocks[i++ & 4095]));
	}
	state.SetItemsProcessed (state.iterations ());
}

void
BM_BBTAt (benchmark::State& state)
{
	int const n = (int) state.range (0);
	auto m = make_busy_map (n);
	Positions p (*m, n);
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize (m->bbt_at (p.beats[i++ & 4095]));
	}
	state.SetItemsProcessed (state.iterations ());
}

void
BM_QuartersAtBBT (benchmark::State& state)
{
	int const n = (int) state.range (0);
	auto m = make_busy_map (n);
	Positions p (*m, n);
	std::vector<BBT_Argument> bbts;
	for (Beats const& b : p.beats) {
		// Converted ahead of the loop, so only the way back from bars and beats to quarters is
		// timed.
		bbts.push_back (m->bbt_at (b));
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize (m->quarters_at (bbts[i++ & 4095]));
	}
	state.SetItemsProcessed (state.iterations ());
}

/* the path positions take: comparisons across domains through the thread's map */
void
BM_TimeposCrossDomainCompare (benchmark::State& state)
{
	int const n = (int) state.range (0);
	auto m = make_busy_map (n);
	Positions p (*m, n);
	// Has to be in place before the loop: `a` is in beats and `b` in superclocks, and comparing
	// them needs a map to convert through.
	TempoMap::_tempo_map_p = m;
	size_t i = 0;
	for (auto _ : state) {
		timepos_t const a (p.beats[i & 4095]);
		timepos_t const b = timepos_t::from_superclock (p.sclocks[i & 4095]);
		benchmark::DoNotOptimize (a < b);
		++i;
	}
	// Lets go of the shared map, so it ends with `m` and does not stay set for the benchmarks that
	// follow.
	TempoMap::_tempo_map_p.reset ();
	state.SetItemsProcessed (state.iterations ());
}

void
BM_GridOfOneMinute (benchmark::State& state)
{
	int const n = (int) state.range (0);
	auto m = make_busy_map (n);
	// Halfway through the tempo changes: with 1000 tempos, quarter 2000 of 4000.
	superclock_t const start = m->superclock_at (Beats (n * 2, 0));
	TempoMapPoints pts;
	pts.reserve (4096);
	for (auto _ : state) {
		// Clearing keeps the capacity, so later rounds reuse the storage of the first.
		pts.clear ();
		m->get_grid (pts, start, start + 60 * superclock_ticks_per_second (), 0, 4);
		benchmark::DoNotOptimize (pts.data ());
	}
	// Counts grid points, not calls; every round asks for the same range, so the last round's size
	// stands for all of them.
	state.SetItemsProcessed (state.iterations () * (int64_t) pts.size ());
}

/* what every edit costs: a writable copy (which recomputes all points) */
void
BM_CopyMap (benchmark::State& state)
{
	int const n = (int) state.range (0);
	auto m = make_busy_map (n);
	for (auto _ : state) {
		// The copy is also destroyed inside the loop, so its release is part of the measured time.
		TempoMap copy (*m);
		benchmark::DoNotOptimize (copy.n_tempos ());
	}
	state.SetItemsProcessed (state.iterations ());
}

void
BM_StateRoundTrip (benchmark::State& state)
{
	int const n = (int) state.range (0);
	auto m = make_busy_map (n);
	TempoMap target (Tempo (60.0, 4), Meter (4, 4));
	for (auto _ : state) {
		// The node comes back by reference but is owned here; without the `unique_ptr` each round
		// would leak a whole tree.
		std::unique_ptr<XMLNode> node (&m->get_state ());
		benchmark::DoNotOptimize (target.set_state (*node, 0));
	}
	state.SetItemsProcessed (state.iterations ());
}

} // namespace

BENCHMARK (BM_SuperclockAtBeats)->Arg (10)->Arg (1000)->Arg (10000);
BENCHMARK (BM_QuartersAtSuperclock)->Arg (10)->Arg (1000)->Arg (10000);
BENCHMARK (BM_BBTAt)->Arg (10)->Arg (1000)->Arg (10000);
BENCHMARK (BM_QuartersAtBBT)->Arg (10)->Arg (1000);
BENCHMARK (BM_TimeposCrossDomainCompare)->Arg (1000);
BENCHMARK (BM_GridOfOneMinute)->Arg (1000);
BENCHMARK (BM_CopyMap)->Arg (1000);
BENCHMARK (BM_StateRoundTrip)->Arg (1000);

BENCHMARK_MAIN ();
