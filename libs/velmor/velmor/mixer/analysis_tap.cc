/*
 * Feeds audio to an analyser and lets another thread swap its rings while the process thread stays
 * free of locks. write raises _rt_writing before it loads _rt, and set_rings stores _rt before it
 * reads that counter, so either the writer sees the new set or the swapper sees the writer and
 * waits for it.
 */
#include "velmor/mixer/analysis_tap.h"

#include <cstring>
#include <thread>

#include "velmor/process/buffer.h"

using namespace VELMOR;

AnalysisTap::AnalysisTap ()
{
}

AnalysisTap::~AnalysisTap ()
{
	set_rings (std::shared_ptr<Rings> ());
}

std::shared_ptr<AnalysisTap::Rings>
AnalysisTap::rings () const
{
	std::lock_guard<std::mutex> lm (_swap_lock);
	return _held;
}

void
AnalysisTap::set_rings (std::shared_ptr<Rings> r)
{
	std::shared_ptr<Rings> old;
	{
		std::lock_guard<std::mutex> lm (_swap_lock);
		_rt.store (r.get (), std::memory_order_seq_cst);
		/* a write that may have seen the previous set ends within a cycle */
		while (_rt_writing.load (std::memory_order_seq_cst) > 0) {
			std::this_thread::yield ();
		}
		old = std::move (_held);
		_held = std::move (r);
	}
	/* old goes here, outside the lock */
}

void
AnalysisTap::write (BufferSet const& bufs, pframes_t nframes)
{
	if (!active ()) {
		return;
	}
	_rt_writing.fetch_add (1, std::memory_order_seq_cst);
	if (Rings const* r = _rt.load (std::memory_order_seq_cst)) {
		uint32_t const have = bufs.count ().n_audio ();
		for (size_t i = 0; i < r->size (); ++i) {
			Ring& ring = *(*r)[i];
			if (i < have) {
				ring.write (bufs.get_audio (i).data (), nframes);
			} else {
				// The free space may wrap, so the zeros go in as up to two pieces: for 256 samples
				// with 100 free before the wrap, 100 and then 156.
				Ring::rw_vector v;
				ring.get_write_vector (&v);
				size_t left = nframes;
				for (int k = 0; k < 2 && left; ++k) {
					size_t const n = std::min (left, v.len[k]);
					std::memset (v.buf[k], 0, n * sizeof (float));
					left -= n;
				}
				ring.increment_write_idx (nframes - left);
			}
		}
	}
	_rt_writing.fetch_sub (1, std::memory_order_release);
}
