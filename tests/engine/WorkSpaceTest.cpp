#include "engine/WorkSpace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>

namespace
{
bool overlap (const trelka::WorkSpace& a, size_t aDoubles, const trelka::WorkSpace& b, size_t bDoubles)
{
    return a.data() < b.data() + bDoubles && b.data() < a.data() + aDoubles;
}

// What was given back is lent again (a thread started later finds warm pages), and no block is
// lent to two at once. The largest kept size, which nothing else here asks for, makes the block
// lent again the one given back whatever other tests left kept.
TEST (WorkSpace, IsLentAgainOnceGivenBackAndNeverTwiceAtOnce)
{
    constexpr size_t largest = size_t { 1 } << 24, small = 4096;
    const double* given = nullptr;
    {
        const trelka::WorkSpace first (largest);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (first.data()) % 64, 0u);
        first.data()[largest - 1] = 1.0; // all of it is usable
        given = first.data();
    }

    // Memory taken in between, which would be mapped where a freed block was.
    const auto elsewhere = std::make_unique<char[]> (largest * sizeof (double));
    // On another thread, as a reading's are.
    const double* lentAgain = nullptr;
    std::thread ([&] { const trelka::WorkSpace again (largest); lentAgain = again.data(); }).join();
    EXPECT_EQ (lentAgain, given);

    const trelka::WorkSpace a (largest), b (small), c (small);
    EXPECT_FALSE (overlap (a, largest, b, small));
    EXPECT_FALSE (overlap (a, largest, c, small));
    EXPECT_FALSE (overlap (b, small, c, small));
}
} // namespace
