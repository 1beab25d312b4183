#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "velmor/util/types.h"

namespace VELMOR {

class BufferSet;

/* What a route carries before its own processing (a track's playlist and
 * clips, a bus's summed inputs), kept each cycle while an export of the
 * unprocessed signal runs. Made and freed off the process thread; the process
 * thread only copies into it. */
class ExportTap
{
public:
	ExportTap (uint32_t channels, pframes_t capacity);

	/* process thread: keeps the first `n_channels ()` audio buffers of the
	 * cycle numbered `cycle` (a missing buffer keeps silence). Real-time safe. */
	void capture (BufferSet const&, pframes_t nframes, uint64_t cycle);

	/* process thread, after the route ran: channel c as the cycle numbered
	 * `cycle` kept it; null when the tap has no such channel or the route did
	 * not run its processing in that cycle (inactive, silent) */
	Sample const* channel (uint32_t c, uint64_t cycle) const;

	uint32_t n_channels () const { return (uint32_t) _bufs.size (); }
	pframes_t capacity () const { return _capacity; }

private:
	std::vector<std::vector<Sample>> _bufs;
	pframes_t _capacity;
	std::atomic<uint64_t> _cycle { ~uint64_t (0) };
};

} /* namespace VELMOR */
