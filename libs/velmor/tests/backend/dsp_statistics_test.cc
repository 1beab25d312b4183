#include <cmath>

#include "fixture.h"
#include "velmor/backend/dsp_statistics.h"
#include "velmor/util/velmor.h"

using namespace VELMOR;

TEST (TimingStatistic, CountsExtremesSumAndSquaredDeviations)
{
	struct Case {
		std::vector<int64_t> values;
		uint64_t n;
		int64_t min, max;
		double sum, sum_sq_dev, stddev;
	};
	const Case cases[] = {
		{ {}, 0, 0, 0, 0, 0, 0 },
		{ { 250 }, 1, 250, 250, 250, 0, 0 },
		{ { 100, 200, 300, 400 }, 4, 100, 400, 1000, 50000, std::sqrt (50000.0 / 3) },
		{ { 7, 7, 7 }, 3, 7, 7, 21, 0, 0 },
		/* a clock that stepped back counts as no time, not as a huge one */
		{ { -5, 10 }, 2, 0, 10, 10, 50, std::sqrt (50.0) },
	};
	for (auto const& c : cases) {
		TimingStatistic t;
		for (auto v : c.values) {
			t.add (v);
		}
		TimingStatistic::Snapshot s = t.get ();
		SCOPED_TRACE (c.values.size ());
		EXPECT_EQ (s.n, c.n);
		EXPECT_EQ (s.min, c.min);
		EXPECT_EQ (s.max, c.max);
		EXPECT_DOUBLE_EQ (s.sum, c.sum);
		EXPECT_NEAR (s.sum_sq_dev, c.sum_sq_dev, 1e-9);
		EXPECT_NEAR (s.stddev (), c.stddev, 1e-9);
	}
}

TEST (TimingStatistic, AResetTakesEffectForReadersAtOnceAndForTheWriterAtItsNextMeasurement)
{
	TimingStatistic t;
	t.add (1000);
	t.add (3000);
	t.reset ();
	EXPECT_EQ (t.get ().n, 0u);
	t.add (40);
	TimingStatistic::Snapshot s = t.get ();
	EXPECT_EQ (s.n, 1u);
	EXPECT_EQ (s.min, 40);
	EXPECT_EQ (s.max, 40);
	EXPECT_DOUBLE_EQ (s.sum, 40);
}

class DspStatisticsOnTheDummy : public EngineTest
{
protected:
	TimingStatistic::Snapshot get (DspStatistics::Which w) { return DspStatistics::instance ().get (w); }

	/* wait until a fresh statistic has gathered a few cycles */
	void wait_filled (DspStatistics::Which w)
	{
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return get (w).n >= 4; }, 5000)) << "statistic " << w;
	}
};

TEST_F (DspStatisticsOnTheDummy, TheFourStatisticsFillAndReset)
{
	reset_performance_meters (nullptr);
	for (auto w : { DspStatistics::BackendIdle, DspStatistics::BackendDSP, DspStatistics::Engine }) {
		wait_filled (w);
	}
	/* no session: nothing of the session is measured */
	EXPECT_EQ (get (DspStatistics::Session).n, 0u);

	new_session ("stats");
	reset_performance_meters (_session.get ());
	/* loaded cycles, so that the backend's whole cycle is plainly longer than idle noise */
	_dummy->set_extra_cycle_time_us (2000);
	for (auto w : { DspStatistics::BackendIdle, DspStatistics::BackendDSP, DspStatistics::Engine, DspStatistics::Session }) {
		wait_filled (w);
	}
	_dummy->set_extra_cycle_time_us (0);

	const TimingStatistic::Snapshot idle = get (DspStatistics::BackendIdle);
	const TimingStatistic::Snapshot dsp = get (DspStatistics::BackendDSP);
	const TimingStatistic::Snapshot engine = get (DspStatistics::Engine);
	const TimingStatistic::Snapshot session = get (DspStatistics::Session);
	for (auto const* s : { &idle, &dsp, &engine, &session }) {
		EXPECT_LE (s->min, s->max);
		EXPECT_GE (s->sum, (double) s->min * s->n);
		EXPECT_LE (s->sum, (double) s->max * s->n);
		EXPECT_GE (s->sum_sq_dev, 0.0);
	}
	/* the backend's cycle holds the engine's part, which holds the session's */
	EXPECT_GE (dsp.max, 2000);
	EXPECT_GE (dsp.max + 1, engine.max);
	EXPECT_GE (engine.max + 1, session.max);
	/* an idle time below the period: the dummy sleeps out the rest of it */
	EXPECT_LT (idle.min, (int64_t) _engine->usecs_per_cycle () + 1000);

	reset_performance_meters (_session.get ());
	for (auto w : { DspStatistics::BackendIdle, DspStatistics::BackendDSP, DspStatistics::Engine, DspStatistics::Session }) {
		const TimingStatistic::Snapshot s = get (w);
		EXPECT_LT (s.n, 4u) << "statistic " << w; /* started over (a cycle or two may have run since) */
		EXPECT_LT (s.max, 2000) << "statistic " << w;
	}
}
