/* Audio-path costs of the MIDI event library: control-list evaluation as an
 * automation control does it every cycle, per-sample curves (gain
 * automation), and walking a MIDI sequence in time order. */

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "noktal/control_list.h"
#include "noktal/curve.h"
#include "noktal/midi_events.h"
#include "noktal/sequence.h"
#include "noktal/type_map.h"

using namespace Noktal;
using Temporal::timepos_t;

namespace {

const int rate = 48000;

// Points lie 4800 samples (100 ms) apart, so the last is at (points - 1) * 4800. The values, 1 +
// sin, stay inside the descriptor's 0 to 2.
std::shared_ptr<ControlList>
make_list(int points, ControlList::InterpolationStyle style)
{
	auto l = std::make_shared<ControlList>(Parameter(1), ParameterDescriptor(0.0f, 2.0f, 1.0f), Temporal::AudioTime);
	l->set_interpolation(style);
	for (int i = 0; i < points; ++i) {
		l->fast_simple_add(timepos_t::from_samples((int64_t)i * 4800, rate), 1.0 + std::sin(i * 0.1));
	}
	return l;
}

/* One evaluation per 256-sample cycle, moving through the list. */
void
BM_RtSafeEval(benchmark::State& state)
{
	auto l = make_list((int)state.range(0), (ControlList::InterpolationStyle)state.range(1));
	// One spacing past the last point: 16 points end at 72000 and span is 76800, so the tail after
	// the last point is evaluated too.
	const int64_t span = state.range(0) * 4800;
	int64_t pos = 0;
	for (auto _ : state) {
		bool ok;
		benchmark::DoNotOptimize(l->rt_safe_eval(timepos_t::from_samples(pos, rate), ok));
		pos += 256;
		// A position equal to span is still evaluated: with 16 points a pass makes 301 calls, 0 to
		// 76800 in steps of 256.
		if (pos > span) {
			pos = 0;
		}
	}
	state.SetItemsProcessed(state.iterations());
}
// Linear at three sizes shows how the cost grows with the list; the three styles can be compared
// at 10000 points.
BENCHMARK(BM_RtSafeEval)
    ->Args({16, ControlList::Linear})
    ->Args({10000, ControlList::Linear})
    ->Args({100000, ControlList::Linear})
    ->Args({10000, ControlList::Exponential})
    ->Args({10000, ControlList::Curved});

/* A 256-sample block of per-sample values (gain automation). */
void
BM_CurveBlock(benchmark::State& state)
{
	auto l = make_list((int)state.range(0), ControlList::Exponential);
	const int64_t span = state.range(0) * 4800;
	float buf[256];
	int64_t pos = 0;
	for (auto _ : state) {
		// The end is the time of the block's last sample, pos + 255, so 256 values fall one sample
		// apart.
		l->curve().rt_safe_get_vector(timepos_t::from_samples(pos, rate), timepos_t::from_samples(pos + 255, rate), buf, 256);
		benchmark::DoNotOptimize(buf);
		pos += 256;
		if (pos > span) {
			pos = 0;
		}
	}
	// Items here are samples, not calls as in BM_RtSafeEval.
	state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_CurveBlock)->Arg(16)->Arg(10000);

/* Finding the next automation point inside a cycle. */
void
BM_EarliestEvent(benchmark::State& state)
{
	auto l = make_list(10000, ControlList::Linear);
	int64_t pos = 0;
	for (auto _ : state) {
		timepos_t x;
		double y;
		// With points 4800 samples apart and a window of 256, about 18 of 19 windows hold no
		// point.
		benchmark::DoNotOptimize(l->rt_safe_earliest_event(timepos_t::from_samples(pos, rate), timepos_t::from_samples(pos + 256, rate), x, y));
		pos = (pos + 256) % (10000 * 4800);
	}
}
BENCHMARK(BM_EarliestEvent);

/* Building a long list point by point (loading a session or a MIDI file). */
void
BM_BuildList(benchmark::State& state)
{
	const int n = (int)state.range(0);
	for (auto _ : state) {
		// Built inside the loop, so each iteration starts empty and its construction and
		// destruction are timed as well.
		ControlList l(Parameter(1), ParameterDescriptor(0.0f, 2.0f, 1.0f), Temporal::AudioTime);
		for (int i = 0; i < n; ++i) {
			l.fast_simple_add(timepos_t::from_samples((int64_t)i * 480, rate), 1.0);
		}
		benchmark::DoNotOptimize(l.size());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BuildList)->Arg(1000)->Arg(100000);

// Type 13 is the one MIDI type, in both directions: a three-byte control change for controller 11
// on channel 0 becomes Parameter(13, 0, 11), the key of the second lane below. Other events give a
// default Parameter.
class BenchTypeMap : public TypeMap
{
public:
	bool type_is_midi(uint32_t t) const override { return t == 13; }
	uint8_t parameter_midi_type(const Parameter& p) const override { return p.type() == 13 ? MIDI_CMD_CONTROL : 0; }
	Parameter from_midi_event(const uint8_t* b, uint32_t n) const override
	{
		return (n == 3 && (b[0] & 0xF0) == MIDI_CMD_CONTROL) ? Parameter(13, b[0] & 0x0F, b[1]) : Parameter();
	}
	ParameterDescriptor descriptor(const Parameter&) const override { return ParameterDescriptor(0.0f, 127.0f, 0.0f); }
	std::string to_symbol(const Parameter&) const override { return "cc"; }
};

/* Walking a clip of notes and two controller lanes in time order. */
void
BM_SequenceIteration(benchmark::State& state)
{
	BenchTypeMap tm;
	Sequence<Temporal::Beats> seq(tm);
	std::mt19937 rng(7);
	const int n = (int)state.range(0);
	{
		// The enclosing braces release this lock before the lanes are filled and the timed loop
		// takes its read lock.
		auto lm = seq.write_lock();
		for (int i = 0; i < n; ++i) {
			const Temporal::Beats t = Temporal::Beats::ticks((int64_t)i * 240);
			// Lengths of 480 to 1439 ticks at 240-tick starts make neighbours overlap, yet a
			// channel returns only after 3840 ticks, so no two notes overlap on one channel.
			seq.add_note_unlocked(std::make_shared<Note<Temporal::Beats>>(i % 16, t, Temporal::Beats::ticks(480 + rng() % 960), 36 + rng() % 60, 1 + rng() % 126));
		}
	}
	for (int cc : {1, 11}) {
		auto c = seq.control(Parameter(13, 0, cc), true);
		c->list()->set_interpolation(ControlList::Discrete);
		// Every eighth note start gets a point (1920 = 8 * 240), so the lanes run as long as the
		// notes.
		for (int i = 0; i < n / 8; ++i) {
			c->list()->fast_simple_add(timepos_t(Temporal::Beats::ticks((int64_t)i * 1920)), rng() % 128);
		}
	}
	size_t events = 0;
	for (auto _ : state) {
		// Taken anew for each walk, so locking is part of the measured time.
		auto lm = seq.read_lock();
		for (auto i = seq.begin(); i != seq.end(); ++i) {
			benchmark::DoNotOptimize(i->buffer());
			++events;
		}
	}
	// Counts the events the iterator really gave over all walks, not n.
	state.SetItemsProcessed(events);
}
BENCHMARK(BM_SequenceIteration)->Arg(1000)->Arg(20000);

} // namespace

BENCHMARK_MAIN();
