/*
 * Replaces the global operator new and delete with malloc and free, so that tests can count
 * allocations and make large ones fail. The count belongs to the thread that started it, while the
 * size limit and the tally of refusals are shared by all threads.
 */
#include "jobs/TestAllocator.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
std::atomic<std::size_t> largestAllowed { std::numeric_limits<std::size_t>::max() };
std::atomic<int> refused { 0 };
} // namespace

namespace trelka::test
{
void startCountingAllocations()
{
    allocations = 0;
    counting = true;
}

int stopCountingAllocations()
{
    counting = false;
    return allocations;
}

void refuseAllocationsAbove (std::size_t bytes)
{
    largestAllowed = bytes;
}

void allowAllAllocations()
{
    largestAllowed = std::numeric_limits<std::size_t>::max();
}

int refusedAllocations()
{
    return refused.load();
}
} // namespace trelka::test

void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;
    // A request of exactly the limit passes; a refused one has already been counted above.
    if (size > largestAllowed.load())
    {
        ++refused;
        throw std::bad_alloc();
    }
    // malloc (0) may return null, which would be taken for exhausted memory here.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
