#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#ifdef __linux__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "velmor/process/process_thread.h"

using namespace VELMOR;

namespace {
thread_local ProcessThread::Buffers* current __attribute__ ((tls_model ("initial-exec"))) = nullptr;
}

ProcessThread::ProcessThread ()
	: _buffers (new Buffers)
	, _held (false)
{
}

ProcessThread::~ProcessThread ()
{
	if (current == _buffers) {
		current = nullptr;
	}
	delete _buffers;
}

void
ProcessThread::get_buffers ()
{
	current = _buffers;
	_held = true;
}

void
ProcessThread::drop_buffers ()
{
	if (current == _buffers) {
		current = nullptr;
	}
	_held = false;
}

ProcessThread::Buffers*
ProcessThread::thread_buffers ()
{
	return current;
}

#ifdef __linux__
namespace {

/* Where the main heap (the one that grows at the program break) begins, from the
 * process's map; 0 while there is none. The heap may be listed in parts (advising
 * part of it splits it). */
uintptr_t
heap_start_from_maps ()
{
	FILE* f = fopen ("/proc/self/maps", "r");
	if (!f) {
		return 0;
	}
	uintptr_t start = 0;
	char line[512];
	while (fgets (line, sizeof (line), f)) {
		if (strstr (line, "[heap]")) {
			unsigned long a, b;
			if (sscanf (line, "%lx-%lx", &a, &b) == 2) {
				start = start ? std::min<uintptr_t> (start, a) : a;
			}
		}
	}
	fclose (f);
	return start;
}

} /* namespace */
#endif

void
VELMOR::back_heap_with_huge_pages ()
{
#ifdef __linux__
	static std::mutex lock;
	static bool padded = false;
	static uintptr_t heap_start = 0; /* found once: the heap only grows and shrinks at its top */
	static uintptr_t done = 0;       /* the heap up to here was handled before */
	std::lock_guard<std::mutex> lm (lock);
	if (!padded) {
		/* each growth of the heap leaves this much untouched room above it */
		mallopt (M_TOP_PAD, 64 << 20);
		padded = true;
	}
	const uintptr_t huge = 2u << 20;
	/* the heap ends at the break */
	const uintptr_t brk_now = (uintptr_t) sbrk (0);
	if (brk_now == (uintptr_t) -1 || (brk_now & ~(huge - 1)) <= done) {
		return;
	}
	if (!heap_start) {
		heap_start = heap_start_from_maps ();
	}
	if (!heap_start || brk_now <= heap_start) {
		return;
	}
	/* the heap's mapping ends at the page that holds the break */
	const uintptr_t page = (uintptr_t) sysconf (_SC_PAGESIZE);
	const uintptr_t top = (brk_now + page - 1) & ~(page - 1);
	const uintptr_t s = std::max ((heap_start + huge - 1) & ~(huge - 1), done);
	const uintptr_t e = top & ~(huge - 1);
	if (e <= s) {
		return;
	}
	/* pages touched for the first time from now on come as huge pages */
	if (madvise ((void*) s, e - s, MADV_HUGEPAGE) == 0) {
		done = e;
	}
#endif
}
