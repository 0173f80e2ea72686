#pragma once

namespace trelka
{
/** Makes the allocator keep the memory the process frees for its next allocations rather than
    hand it back to the system at once. A measurement allocates and frees buffers of megabytes
    again and again (a rendered stimulus, a spectrum); each fresh block is faulted in page by page
    on first touch, and where a page fault costs tens of microseconds (a virtual machine) those
    faults cost more than the arithmetic done in the pages. Blocks up to 32 MB come from the heap
    and what is freed stays there, up to 256 MB a heap. Call it first thing in main, before other
    threads. */
void keepFreedMemoryForReuse();
} // namespace trelka
