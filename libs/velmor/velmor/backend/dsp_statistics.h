#pragma once

#include <atomic>
#include <cstdint>

namespace VELMOR {

/* One timing measurement of the process cycle, gathered over the cycles since
 * the last reset: the number of measurements, the smallest and largest (in
 * microseconds), their sum and the sum of squared deviations from their mean
 * (Welford's running form, so that no precision is lost over long runs).
 *
 * One thread writes (the process thread: add () and the reset it was asked
 * for); any thread reads without a lock. A reading may mix two successive
 * cycles' figures, never a torn value. */
class TimingStatistic
{
public:
	struct Snapshot {
		uint64_t n = 0;
		int64_t min = 0;
		int64_t max = 0;
		double sum = 0;
		double sum_sq_dev = 0;

		double mean () const { return n ? sum / (double) n : 0; }
		/* sample standard deviation; 0 with fewer than two measurements */
		double stddev () const;
	};

	TimingStatistic () { clear (); }

	/* process thread: one measurement (microseconds). A reset asked for since
	 * the last measurement is done first. */
	void add (int64_t us);
	/* any thread: drop every measurement; done by the writer at its next add ()
	 * (at once when no cycle runs: see reset_now). */
	void reset () { _reset_requested = true; }
	/* the writer's own thread, or while nothing writes */
	void reset_now () { clear (); }

	Snapshot get () const;

private:
	void clear ();

	std::atomic<bool> _reset_requested { false };
	std::atomic<uint64_t> _n;
	std::atomic<int64_t> _min;
	std::atomic<int64_t> _max;
	std::atomic<double> _sum;
	std::atomic<double> _mean;
	std::atomic<double> _m2;
};

/* The four timing statistics of the process cycle that the performance
 * meters show: the backend's idle time between cycles and its whole cycle
 * (DSP), the engine's part of the cycle, and the session's part of that. */
class DspStatistics
{
public:
	enum Which {
		BackendIdle = 0,
		BackendDSP,
		Engine,
		Session,
		/* of the cycles that ran a session: the engine's part without the
		 * session's, measured per cycle (its spread is a real one, unlike a
		 * difference of the two spreads) */
		EngineOwn,
		N_Statistics
	};

	static DspStatistics& instance ();

	TimingStatistic& statistic (Which w) { return _stats[w]; }
	TimingStatistic::Snapshot get (Which w) const { return _stats[w].get (); }

	/* any thread: every statistic starts over (with the next cycle) */
	void reset ();

private:
	DspStatistics () = default;
	TimingStatistic _stats[N_Statistics];
};

} /* namespace VELMOR */
