#include "platform/MemoryReuse.h"

#include <malloc.h>

namespace trelka
{
void keepFreedMemoryForReuse()
{
    // The largest the allocator takes from its heaps rather than mapping on its own (and
    // unmapping again when freed), and how much may stay free at a heap's top before it shrinks.
    mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}
} // namespace trelka
