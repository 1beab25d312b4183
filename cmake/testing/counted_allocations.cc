#include "counted_allocations.h"

#include <cstdlib>
#include <new>

namespace counted_allocations {
thread_local int counting = 0;
std::atomic<int> counted { 0 };
} // namespace counted_allocations

using counted_allocations::counted;
using counted_allocations::counting;

/* The compiler takes the pairing of these with malloc and free for a mistake. */
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void*
operator new (std::size_t n)
{
	if (counting) {
		++counted;
	}
	if (void* p = std::malloc (n ? n : 1)) {
		return p;
	}
	throw std::bad_alloc ();
}

/* The nothrow forms come with it: the library's own would pair its allocator with
 * this free (address checkers report the mismatch). */
void*
operator new (std::size_t n, std::nothrow_t const&) noexcept
{
	if (counting) {
		++counted;
	}
	return std::malloc (n ? n : 1);
}

void
operator delete (void* p) noexcept
{
	std::free (p);
}

void
operator delete (void* p, std::nothrow_t const&) noexcept
{
	std::free (p);
}

void
operator delete (void* p, std::size_t) noexcept
{
	std::free (p);
}
