/* Allocations a thread makes while it counts them, for tests of code that must
 * not allocate (the process thread's): a test program built with
 * counted_allocations.cc has operator new count them; the rest of the program
 * allocates as usual. */

#pragma once

#include <atomic>

namespace counted_allocations {

/* above 0 while this thread counts (a count is begun and ended around the code) */
extern thread_local int counting;
/* what all counting threads allocated so far */
extern std::atomic<int> counted;

} // namespace counted_allocations
