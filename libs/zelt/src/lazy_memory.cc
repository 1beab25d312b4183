/*
 * Provides zeroed memory, from calloc when small and from an anonymous mapping when large.
 */
#include "zelt/lazy_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

/* below this a buffer shares pages with others anyway */
const size_t lazy_from = 256 * 1024;

} // namespace

namespace ZELT {

void*
lazy_allocate (size_t bytes)
{
	if (bytes < lazy_from) {
		// calloc may return null for size 0, which would look like a failure.
		void* p = std::calloc (1, bytes ? bytes : 1);
		if (!p) {
			throw std::bad_alloc ();
		}
		return p;
	}
	void* p = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (p == MAP_FAILED) {
		throw std::bad_alloc ();
	}
	return p;
}

void
lazy_free (void* p, size_t bytes)
{
	if (!p) {
		return;
	}
	// bytes must equal the size passed to lazy_allocate, as it selects the matching release call.
	if (bytes < lazy_from) {
		std::free (p);
	} else {
		munmap (p, bytes);
	}
}

} // namespace ZELT
