#pragma once

#include <cstdint>

#include "temporal/tempo.h"

namespace temporal_test {

/* A small deterministic generator for sweeping positions. */
struct Lcg {
	uint64_t s;
	explicit Lcg (uint64_t seed) : s (seed) {}
	uint64_t next ()
	{
		s = s * 6364136223846793005ULL + 1442695040888963407ULL;
		return s >> 11;
	}
	int64_t range (int64_t lo, int64_t hi) { return lo + (int64_t) (next () % (uint64_t) (hi - lo)); }
};

/* Makes `m` the calling thread's current map for the lifetime of the guard. */
struct ThreadMap {
	Temporal::ThreadMapPointer saved;
	explicit ThreadMap (Temporal::TempoMap::SharedPtr m) : saved (Temporal::TempoMap::_tempo_map_p) { Temporal::TempoMap::_tempo_map_p = m; }
	~ThreadMap () { Temporal::TempoMap::_tempo_map_p = saved; }
};

inline Temporal::superclock_t sec (double s) { return (Temporal::superclock_t) (s * Temporal::superclock_ticks_per_second () + (s >= 0 ? 0.5 : -0.5)); }

} // namespace temporal_test
