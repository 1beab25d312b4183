#pragma once

#include "velmor/process/buffer.h"
#include "velmor/process/chan_count.h"

namespace VELMOR {

/* Buffers of a thread of its own. A thread other than the engine's process thread that
 * runs processing (an analysis, a clip audition, a polarity search in the GUI thread)
 * calls get_buffers () first: from then on the session's scratch, mix, no-in-place and
 * route buffers asked for in that thread are the thread's own, not those the process
 * thread is using. drop_buffers () gives them back. */
class ProcessThread
{
public:
	ProcessThread ();
	~ProcessThread ();

	void get_buffers ();
	void drop_buffers ();

	/* The calling thread's buffers, or null when it has none. */
	struct Buffers {
		BufferSet scratch;
		BufferSet mix;
		BufferSet noinplace;
		BufferSet route;
	};
	static Buffers* thread_buffers ();
	/* this object's buffers (to size them from another thread, while no cycle runs in
	 * the thread that has them) */
	Buffers* buffers () const { return _buffers; }

private:
	Buffers* _buffers;
	bool _held;
};

/* Asks for huge pages (where the system offers them) for the part of the heap that grew
 * since the last call and is mostly not in use yet; the heap grows in large steps from
 * the first call on. A cycle walks the objects of hundreds of routes spread over the
 * heap; with small pages, address translation misses cost more than the processing.
 * Nothing already in use is moved (that would stall whoever touches it meanwhile, the
 * process thread included). Cheap when the heap did not grow; called off the process
 * thread as routes are made. */
void back_heap_with_huge_pages ();

} /* namespace VELMOR */
