#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "zelt/ringbuffer.h"

#include "velmor/process/process_thread.h"

using namespace VELMOR;

namespace {

struct Area {
	uintptr_t start;
	uintptr_t end;
	bool huge;
};

/* the parts of the main heap, and whether each asks for huge pages */
std::vector<Area>
heap_areas ()
{
	std::vector<Area> r;
	std::ifstream f ("/proc/self/smaps");
	std::string line;
	bool in_heap = false;
	while (std::getline (f, line)) {
		/* an area's first line starts with its range in lower-case hex; its fields
		 * ("Size:", "VmFlags:", ...) start with a capital */
		unsigned long a, b;
		char dash;
		if (!line.empty () && (isdigit ((unsigned char) line[0]) || (line[0] >= 'a' && line[0] <= 'f'))) {
			std::istringstream h (line);
			if (h >> std::hex >> a >> dash >> b && dash == '-') {
				in_heap = line.find ("[heap]") != std::string::npos;
				if (in_heap) {
					r.push_back (Area { a, b, false });
				}
			}
			continue;
		}
		if (in_heap && line.compare (0, 8, "VmFlags:") == 0) {
			r.back ().huge = (line + " ").find (" hg ") != std::string::npos;
		}
	}
	return r;
}

bool
huge_page_advice_works ()
{
	const size_t len = 4u << 20;
	void* p = mmap (nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (p == MAP_FAILED) {
		return false;
	}
	const bool ok = madvise (p, len, MADV_HUGEPAGE) == 0;
	munmap (p, len);
	return ok;
}

} /* namespace */

/* As the heap grows, every whole huge page of it, from its start up to where it
 * ends now, is asked for huge pages: what grew between two calls is not missed. */
TEST (HeapHugePages, WholeHeapIsAdvisedAsItGrows)
{
#ifdef __SANITIZE_ADDRESS__
	GTEST_SKIP () << "the address checker's allocator does not grow the heap at the break";
#endif
	if (!huge_page_advice_works ()) {
		GTEST_SKIP () << "the system has no transparent huge pages";
	}
	const uintptr_t huge = 2u << 20;
	const uintptr_t page = (uintptr_t) sysconf (_SC_PAGESIZE);

	back_heap_with_huge_pages ();
	const uintptr_t brk_before = (uintptr_t) sbrk (0);

	/* small blocks come from the heap, well past the room each growth leaves */
	std::vector<void*> blocks;
	for (int i = 0; i < 3000; ++i) {
		blocks.push_back (malloc (64 << 10));
	}
	const uintptr_t brk_after = (uintptr_t) sbrk (0);
	ASSERT_GT (brk_after, brk_before + 4 * huge) << "the heap did not grow at the break";

	back_heap_with_huge_pages ();
	std::vector<Area> areas = heap_areas ();
	ASSERT_FALSE (areas.empty ());
	uintptr_t heap_start = areas.front ().start;
	for (Area const& a : areas) {
		heap_start = std::min (heap_start, a.start);
	}
	const uintptr_t from = (heap_start + huge - 1) & ~(huge - 1);
	const uintptr_t to = ((brk_after + page - 1) & ~(page - 1)) & ~(huge - 1);
	ASSERT_LT (from, to);
	/* every page from `from` to `to` lies in an advised part */
	for (uintptr_t p = from; p < to; p += page) {
		bool advised = false;
		for (Area const& a : areas) {
			if (p >= a.start && p < a.end) {
				advised = a.huge;
				break;
			}
		}
		ASSERT_TRUE (advised) << std::hex << p << " in heap " << heap_start << "-" << brk_after;
	}
	/* a call when the heap did not grow changes nothing */
	back_heap_with_huge_pages ();
	EXPECT_EQ (heap_areas ().size (), areas.size ());

	for (void* b : blocks) {
		free (b);
	}
}

/* A large ring (a disk reader's seconds of audio, a capture buffer) holds
 * memory only where it has been written, also once the heap is on huge pages
 * and the allocator serves blocks of its size from the heap (it does after
 * large blocks came and went): a reader standing with a second's worth
 * queued does not keep the rest of its buffer resident. */
TEST (HeapHugePages, LargeRingHoldsMemoryOnlyWhereWritten)
{
#ifdef __SANITIZE_ADDRESS__
	GTEST_SKIP () << "the address checker's allocator does not grow the heap at the break";
#endif
	/* the allocator asked to serve blocks of the ring's size from the heap, as
	 * it comes to in the program (its bound for a block of its own rises as
	 * large blocks come and go, and stays once the heap is padded) */
	mallopt (M_MMAP_THRESHOLD, 32 << 20);
	back_heap_with_huge_pages ();
	const size_t n = size_t (1) << 22; /* 16 MB of samples */
	ZELT::RingBuffer<float> rb (n);
	back_heap_with_huge_pages ();
	std::vector<float> chunk (48000);
	for (size_t i = 0; i < chunk.size (); ++i) {
		chunk[i] = float (i);
	}
	ASSERT_EQ (rb.write (chunk.data (), chunk.size ()), chunk.size ());
	ZELT::RingBuffer<float>::rw_vector v;
	rb.get_read_vector (&v);
	const uintptr_t page = (uintptr_t) sysconf (_SC_PAGESIZE);
	const uintptr_t first = (uintptr_t) v.buf[0] & ~(page - 1);
	const uintptr_t last = ((uintptr_t) v.buf[0] + rb.bufsize () * sizeof (float)) & ~(page - 1);
	const size_t pages = (last - first) / page;
	std::vector<unsigned char> in_core (pages);
	ASSERT_EQ (mincore ((void*) first, pages * page, in_core.data ()), 0);
	size_t resident = 0;
	for (unsigned char c : in_core) {
		resident += c & 1;
	}
	/* what was written (188 kB), not the 16 MB nor the huge pages around it */
	EXPECT_LE (resident, chunk.size () * sizeof (float) / page + 2);
	std::vector<float> back (chunk.size ());
	ASSERT_EQ (rb.read (back.data (), back.size ()), back.size ());
	EXPECT_EQ (back, chunk);
}
