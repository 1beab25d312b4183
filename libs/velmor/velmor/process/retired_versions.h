#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "velmor/process/cycle_serial.h"

namespace VELMOR {

/* The replaced versions of something the process thread reads without a lock
 * (published whole through an atomic pointer): each one is kept until no cycle
 * can still be walking it. Not for the process thread; the owner serialises the
 * calls (it holds its lock). `Cycles` is what counts the engine's cycles (the
 * port manager, or the engine): anything with `cycle_serial ()`. */
template <typename T>
class RetiredVersions
{
public:
	/* what may go now; freed where this goes out of scope (best outside the lock) */
	typedef std::vector<std::unique_ptr<T const>> Due;

	/* Publishes `next` (may be null) in `current`; the version it replaces is kept. */
	template <typename Cycles>
	void replace (std::atomic<T const*>& current, T const* next, Cycles const& cycles)
	{
		retire (std::unique_ptr<T const> (current.exchange (next, std::memory_order_seq_cst)), cycles);
	}

	/* Keeps `old` (may be null), already replaced by a version that is published. */
	template <typename Cycles>
	void retire (std::unique_ptr<T const> old, Cycles const& cycles)
	{
		if (old) {
			/* the serial is read after the new version was published */
			_retired.emplace_back (cycles.cycle_serial (), std::move (old));
		}
	}

	/* Moves the versions that no cycle can see any more to `due`. */
	template <typename Cycles>
	void take_due (Cycles const& cycles, Due& due)
	{
		const uint64_t now = cycles.cycle_serial ();
		auto keep = _retired.begin ();
		for (auto i = _retired.begin (); i != _retired.end (); ++i) {
			if (retired_out_of_reach (i->first, now)) {
				due.push_back (std::move (i->second));
			} else {
				*keep++ = std::move (*i);
			}
		}
		_retired.erase (keep, _retired.end ());
	}

	/* Moves every kept version to `due` (no cycle may see any of them any more). */
	void take_all (Due& due)
	{
		for (auto& r : _retired) {
			due.push_back (std::move (r.second));
		}
		_retired.clear ();
	}

	/* nothing is kept */
	bool empty () const { return _retired.empty (); }

private:
	std::vector<std::pair<uint64_t, std::unique_ptr<T const>>> _retired;
};

} /* namespace VELMOR */
