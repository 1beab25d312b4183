/*
 * Delays audio through one ring of 2^17 samples per channel. configure_io allocates the rings,
 * while set_delay and flush only leave a request in an atomic that the next run picks up, so
 * neither touches a ring that a cycle may be using.
 */
#include <algorithm>

#include "velmor/mixer/delayline.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

DelayLine::DelayLine (Session& s, std::string const& name)
	: Processor (s, "latcomp-" + name)
	, _pending_delay (0)
	, _delay (0)
	, _pending_flush (false)
{
	activate ();
}

DelayLine::~DelayLine ()
{
}

bool
DelayLine::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return true;
}

bool
DelayLine::configure_io (ChanCount in, ChanCount out)
{
	if (in != out) {
		return false;
	}
	/* room for a delay of 2^17 samples, allocated here and not in the process thread */
	std::vector<ZeroedBuffer> b;
	for (uint32_t c = 0; c < in.n_audio (); ++c) {
		b.emplace_back (1 << 17);
		// A different size means the memory was not obtained. The new rings are still local here,
		// so the old ones stay in place.
		if (b.back ().size () != (1 << 17)) {
			return false;
		}
	}
	_buf.swap (b);
	_woff.assign (in.n_audio (), 0);
	_written = false;
	return Processor::configure_io (in, out);
}

bool
DelayLine::set_delay (samplecnt_t d)
{
	// 2^17 itself is refused: masked it becomes 0, which would return the sample just written.
	if (d < 0 || d >= (1 << 17)) {
		return false;
	}
	if (d == _pending_delay) {
		return false;
	}
	_pending_delay = d;
	return true;
}

void
DelayLine::flush ()
{
	_pending_flush = true;
}

void
DelayLine::run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool)
{
	const samplecnt_t d = _pending_delay;
	// The plain load spares cycles without a request the costlier exchange.
	if (_pending_flush.load (std::memory_order_relaxed) && _pending_flush.exchange (false)) {
		if (_written) {
			for (auto& b : _buf) std::fill (b.data (), b.data () + b.size (), 0.f);
			_written = false;
		}
	}
	if (d != _delay) {
		_delay = d;
	}
	if (_delay == 0) {
		return;
	}
	const size_t mask = (1 << 17) - 1;
	_written = true;
	const uint32_t n = std::min ((uint32_t) _buf.size (), bufs.count ().n_audio ());
	for (uint32_t c = 0; c < n; ++c) {
		Sample* data = bufs.get_audio (c).data ();
		Sample* ring = _buf[c].data ();
		size_t w = _woff[c];
		for (pframes_t i = 0; i < nframes; ++i) {
			ring[w] = data[i];
			// The mask wraps positions below zero: w at 10 with a delay of 100 reads index 130982.
			data[i] = ring[(w - (size_t) _delay) & mask];
			w = (w + 1) & mask;
		}
		_woff[c] = w;
	}
}

XMLNode&
DelayLine::state () const
{
	XMLNode& node = Processor::state ();
	node.set_property ("type", std::string ("delay"));
	return node;
}
