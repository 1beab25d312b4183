#pragma once

#include <cstddef>

namespace ZELT {

/* Memory for a large buffer that is written a part at a time (a ring that
 * fills as a disk reads ahead, a capture buffer used only while recording):
 * it takes pages from the system only where and when they are first
 * written, reads as zeros before, and never shares a page with the heap (so
 * the heap's huge pages do not make it resident whole). Small sizes come from
 * the heap as usual. Not for the process thread: both may call the system. */
void* lazy_allocate (size_t bytes);
/* `bytes` as given to lazy_allocate; null is ignored */
void lazy_free (void*, size_t bytes);

} // namespace ZELT
