#pragma once

#include <atomic>
#include <list>
#include <mutex>

#include "velmor/process/processor.h"

namespace VELMOR {

class InternalSend;

/* The receiving end of the internal sends to a route: adds what they send.
 * Owned by the route it returns into (made with its first send); run in the
 * process thread, where each active send's output of this cycle is added. The
 * list of sends holds raw pointers: a send takes itself off before it goes. */
class InternalReturn : public Processor
{
public:
	/* `fed`: where its route notes the last cycle in which one of its sends left
	 * output (Route::note_internal_send_output); null: it looks every cycle */
	InternalReturn (Session&, std::atomic<uint64_t> const* fed = nullptr, Temporal::TimeDomain td = Temporal::AudioTime, std::string const& name = "Return");

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	/* it brings its sends' signal in: a route runs it before it looks at
	 * whether its input is silent, and it adds no tail of its own */
	samplecnt_t rest_tail () const override { return 0; }
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool display_to_user () const override { return false; }

	/* GUI thread (under a lock that run only tries: a cycle that finds it held adds
	 * nothing) */
	void add_send (InternalSend*);
	void remove_send (InternalSend*);
	void clear_sends ();
	size_t n_sends () const;

	XMLNode& state () const override;

private:
	std::atomic<uint64_t> const* _fed;
	mutable std::mutex _sends_mutex;
	std::list<InternalSend*> _sends;
};

} /* namespace VELMOR */
