/*
 * Mixes the output of the sends registered with it into the buffers of the route it runs in. The
 * list of sends is shared between the thread that edits it and the process thread, under one mutex
 * that run never waits for. Since run holds the mutex while it mixes, remove_send returns only
 * when no cycle is still reading that send.
 */
#include <algorithm>

#include "velmor/mixer/internal_return.h"
#include "velmor/mixer/send.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

InternalReturn::InternalReturn (Session& s, std::atomic<uint64_t> const* fed, Temporal::TimeDomain td, std::string const& name)
	: Processor (s, name, td)
	, _fed (fed)
{
	activate ();
}

bool
InternalReturn::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return true;
}

void
InternalReturn::add_send (InternalSend* s)
{
	std::lock_guard<std::mutex> lm (_sends_mutex);
	_sends.push_back (s);
}

void
InternalReturn::remove_send (InternalSend* s)
{
	std::lock_guard<std::mutex> lm (_sends_mutex);
	_sends.remove (s);
}

void
InternalReturn::clear_sends ()
{
	std::lock_guard<std::mutex> lm (_sends_mutex);
	_sends.clear ();
}

size_t
InternalReturn::n_sends () const
{
	std::lock_guard<std::mutex> lm (_sends_mutex);
	return _sends.size ();
}

void
InternalReturn::run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool)
{
	if (!_pending_active) {
		return;
	}
	// The counter must equal the current cycle exactly, so an older note counts as no input.
	// Without a counter the list is walked each cycle.
	if (_fed && _fed->load (std::memory_order_relaxed) != _session.cycle_count ()) {
		/* no send gave anything this cycle (a bus whose tracks all rest) */
		return;
	}
	std::unique_lock<std::mutex> lm (_sends_mutex, std::try_to_lock);
	if (!lm.owns_lock ()) {
		return;
	}
	for (auto s : _sends) {
		// A send that gave no output this cycle is passed over, as its buffers need not hold
		// anything from this cycle.
		if (!s->active () || !s->has_output ()) {
			continue;
		}
		BufferSet const& sb = s->get_buffers ();
		// Channels are paired by index up to the smaller count: a send of two channels into one
		// adds just its first. The signal is added to what bufs already holds, not written over
		// it.
		const uint32_t na = std::min (sb.count ().n_audio (), bufs.count ().n_audio ());
		for (uint32_t i = 0; i < na; ++i) {
			bufs.get_audio (i).accumulate_from (sb.get_audio (i).data (), nframes);
		}
		const uint32_t nm = std::min (sb.count ().n_midi (), bufs.count ().n_midi ());
		for (uint32_t i = 0; i < nm; ++i) {
			bufs.get_midi (i).merge_from (sb.get_midi (i));
		}
	}
}

XMLNode&
InternalReturn::state () const
{
	XMLNode& node = Processor::state ();
	node.set_property ("type", std::string ("intreturn"));
	return node;
}
