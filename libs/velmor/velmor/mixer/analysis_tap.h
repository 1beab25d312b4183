#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "zelt/ringbuffer.h"

#include "velmor/util/types.h"

namespace VELMOR {

class BufferSet;

/* A delivery's feed for a real-time analyser: while active, the process
 * thread copies every audio channel entering the delivery into the ring
 * buffer of that channel (surplus rings get silence, surplus channels are
 * not copied; a full ring drops what does not fit).
 *
 * The analyser hands over a new set of rings at any time from its own
 * thread; the process thread never waits for that and never allocates,
 * frees or locks: a set stays alive until the process thread is known to
 * be done with it. */
class AnalysisTap
{
public:
	typedef ZELT::RingBuffer<float> Ring;
	typedef std::vector<std::shared_ptr<Ring>> Rings;

	AnalysisTap ();
	~AnalysisTap ();

	bool active () const { return _active.load (std::memory_order_relaxed); }
	void set_active (bool yn) { _active.store (yn, std::memory_order_relaxed); }

	/* Not the process thread. The previous set is released when the process
	 * thread cannot be writing into it any more; null hands back none. */
	void set_rings (std::shared_ptr<Rings>);
	std::shared_ptr<Rings> rings () const;

	/* Process thread: copies the first nframes of every audio buffer. */
	void write (BufferSet const&, pframes_t nframes);

private:
	std::atomic<bool> _active { false };
	mutable std::mutex _swap_lock; /* between swapping threads only */
	std::shared_ptr<Rings> _held;
	std::atomic<Rings*> _rt { nullptr };
	std::atomic<int> _rt_writing { 0 };
};

} /* namespace VELMOR */
