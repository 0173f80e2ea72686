#pragma once

#include <cstddef>

// The test program's own operator new, which can count and refuse allocations. It replaces the
// sanitizers' own, so sanitizer builds leave it out, and with it the tests that need it
// (AllocationTest.cpp).
namespace trelka::test
{
// Counts the allocations of the calling thread from start to stop; stop returns the count.
void startCountingAllocations();
int stopCountingAllocations();

// Every thread: allocations of more than `bytes` throw std::bad_alloc until allowed again.
void refuseAllocationsAbove (std::size_t bytes);
void allowAllAllocations();
// Every thread: how many allocations were refused so far.
int refusedAllocations();
} // namespace trelka::test
