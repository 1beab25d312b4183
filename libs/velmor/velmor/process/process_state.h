#pragma once

#include <atomic>
#include <cstdint>

namespace VELMOR {

/* A count that moves whenever something changes that a route's cycle depends on: a
 * control's value, a processor switched on or off, mute and solo state, a panner, a
 * setting, the transport. A route whose whole chain ran while the count read N, and
 * found every processor at rest, may repeat that cycle's arithmetic while the count
 * still reads N, without visiting its processors and controls again
 * (Route::run_processors). Moving it costs that shortcut one cycle. */
class ProcessState
{
public:
	static uint64_t epoch () { return _epoch.load (std::memory_order_acquire); }
	/* after the change is stored */
	static void changed () { _epoch.fetch_add (1, std::memory_order_acq_rel); }

private:
	static std::atomic<uint64_t> _epoch;
};

/* An atomic value that a cycle depends on: every store that changes it counts as a
 * change of process state, so no writer can forget to say so. Reads are plain
 * atomic loads. */
template <typename T>
class StateAtomic
{
public:
	StateAtomic (T v = T ()) : _v (v) {}
	StateAtomic (StateAtomic const&) = delete;
	StateAtomic& operator= (StateAtomic const&) = delete;

	operator T () const { return _v.load (); }
	T load (std::memory_order o = std::memory_order_seq_cst) const { return _v.load (o); }

	StateAtomic& operator= (T v)
	{
		store (v);
		return *this;
	}
	void store (T v, std::memory_order o = std::memory_order_seq_cst) { exchange (v, o); }
	T exchange (T v, std::memory_order o = std::memory_order_seq_cst)
	{
		const T r = _v.exchange (v, o);
		if (!(r == v)) {
			ProcessState::changed ();
		}
		return r;
	}

private:
	std::atomic<T> _v;
};

} /* namespace VELMOR */
