/*
 * Keeps running timing figures that one thread updates and others read without a lock: add ()
 * folds each measurement into the totals, get () copies them out, and a reset is only a flag that
 * the next add () acts on.
 */
#include "velmor/backend/dsp_statistics.h"

#include <cmath>
#include <limits>

using namespace VELMOR;

double
TimingStatistic::Snapshot::stddev () const
{
	if (n < 2 || sum_sq_dev <= 0) {
		return 0;
	}
	return std::sqrt (sum_sq_dev / (double) (n - 1));
}

void
TimingStatistic::clear ()
{
	_reset_requested = false;
	_n = 0;
	// The minimum starts at the largest value, so the first measurement replaces it; get () hides
	// this start value while the count is 0.
	_min = std::numeric_limits<int64_t>::max ();
	_max = 0;
	_sum = 0;
	_mean = 0;
	_m2 = 0;
}

void
TimingStatistic::add (int64_t us)
{
	if (_reset_requested.exchange (false)) {
		clear ();
	}
	if (us < 0) {
		us = 0;
	}
	const uint64_t n = _n.load (std::memory_order_relaxed) + 1;
	const double x = (double) us;
	const double mean = _mean.load (std::memory_order_relaxed);
	// Welford's step multiplies the distances from the old and the new mean: 2 then 4 gives means
	// 2 and 3, and _m2 = 2 * 1 = 2.
	const double delta = x - mean;
	const double new_mean = mean + delta / (double) n;
	_mean.store (new_mean, std::memory_order_relaxed);
	_m2.store (_m2.load (std::memory_order_relaxed) + delta * (x - new_mean), std::memory_order_relaxed);
	_sum.store (_sum.load (std::memory_order_relaxed) + x, std::memory_order_relaxed);
	if (us < _min.load (std::memory_order_relaxed)) {
		_min.store (us, std::memory_order_relaxed);
	}
	if (us > _max.load (std::memory_order_relaxed)) {
		_max.store (us, std::memory_order_relaxed);
	}
	/* the count last: a reader that sees it sees the figures it counts */
	_n.store (n, std::memory_order_release);
}

TimingStatistic::Snapshot
TimingStatistic::get () const
{
	Snapshot s;
	if (_reset_requested.load ()) {
		return s; /* cleared as far as anyone reading can tell */
	}
	s.n = _n.load (std::memory_order_acquire);
	if (s.n == 0) {
		return s;
	}
	s.min = _min.load (std::memory_order_relaxed);
	s.max = _max.load (std::memory_order_relaxed);
	s.sum = _sum.load (std::memory_order_relaxed);
	s.sum_sq_dev = _m2.load (std::memory_order_relaxed);
	return s;
}

DspStatistics&
DspStatistics::instance ()
{
	static DspStatistics s;
	return s;
}

void
DspStatistics::reset ()
{
	for (auto& s : _stats) {
		s.reset ();
	}
}
