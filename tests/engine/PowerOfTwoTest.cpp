/*
 * Runs powerOfTwoAtLeast over a table: exact powers stay put, values between go up to the next,
 * inputs below 1 and NaN give 1, and 1e12 gives 2^30.
 */
#include "engine/PowerOfTwo.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST (PowerOfTwo, SmallestNotBelowTheValue)
{
    struct Case { double value; int expected; };
    const Case cases[] = {
        { -5.0, 1 }, { 0.0, 1 }, { 1.0, 1 }, { 1.5, 2 }, { 1000.0, 1024 }, { 1024.0, 1024 }, { 1025.0, 2048 },
        { 31200.0, 32768 }, { 1.0e12, 1 << 30 }, { std::numeric_limits<double>::quiet_NaN(), 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::powerOfTwoAtLeast (c.value), c.expected) << c.value;
}
} // namespace
