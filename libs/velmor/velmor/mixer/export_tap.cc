/*
 * Keeps a per-cycle copy of a route's audio in buffers sized at construction; capture stamps that
 * copy with the cycle number, and channel gives it out only to a caller asking for the same cycle.
 */
#include <algorithm>
#include <cstring>

#include "velmor/mixer/export_tap.h"
#include "velmor/process/buffer.h"

namespace VELMOR {

ExportTap::ExportTap (uint32_t channels, pframes_t capacity)
	: _bufs (channels, std::vector<Sample> (capacity, 0.f))
	, _capacity (capacity)
{
}

void
ExportTap::capture (BufferSet const& bufs, pframes_t nframes, uint64_t cycle)
{
	const pframes_t n = std::min (nframes, _capacity);
	const uint32_t have = bufs.count ().n_audio ();
	for (uint32_t c = 0; c < _bufs.size (); ++c) {
		Sample* d = _bufs[c].data ();
		if (c < have) {
			std::memcpy (d, bufs.get_audio (c).data (), n * sizeof (Sample));
		} else {
			std::memset (d, 0, n * sizeof (Sample));
		}
	}
	// Stored last with release order, so a reader whose acquire load sees this number also sees
	// the samples copied above. Samples past n keep their earlier content.
	_cycle.store (cycle, std::memory_order_release);
}

Sample const*
ExportTap::channel (uint32_t c, uint64_t cycle) const
{
	if (c >= _bufs.size () || _cycle.load (std::memory_order_acquire) != cycle) {
		return nullptr;
	}
	return _bufs[c].data ();
}

} /* namespace VELMOR */
