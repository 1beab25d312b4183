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

#include "velmor/process_thread.h"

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

void
VELMOR::back_heap_with_huge_pages ()
{
#ifdef __linux__
	static std::mutex lock;
	static bool padded = false;
	static uintptr_t done = 0; /* the heap up to here was handled before */
	std::lock_guard<std::mutex> lm (lock);
	if (!padded) {
		/* each growth of the heap leaves this much untouched room above it */
		mallopt (M_TOP_PAD, 64 << 20);
		padded = true;
	}
	const uintptr_t huge = 2u << 20;
	const uintptr_t brk_now = (uintptr_t) sbrk (0);
	if (brk_now == (uintptr_t) -1 || (brk_now & ~(huge - 1)) <= done) {
		return;
	}
	FILE* f = fopen ("/proc/self/maps", "r");
	if (!f) {
		return;
	}
	uintptr_t start = 0, end = 0;
	char line[512];
	while (fgets (line, sizeof (line), f)) {
		/* the heap may be listed in parts (an earlier call splits it) */
		if (strstr (line, "[heap]")) {
			unsigned long a, b;
			if (sscanf (line, "%lx-%lx", &a, &b) == 2) {
				start = start ? std::min<uintptr_t> (start, a) : a;
				end = std::max<uintptr_t> (end, b);
			}
		}
	}
	fclose (f);
	const uintptr_t s = std::max ((start + huge - 1) & ~(huge - 1), done);
	const uintptr_t e = end & ~(huge - 1);
	if (!start || e <= s) {
		return;
	}
	/* pages touched for the first time from now on come as huge pages */
	if (madvise ((void*) s, e - s, MADV_HUGEPAGE) == 0) {
		done = e;
	}
#endif
}
