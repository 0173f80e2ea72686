/*
 * Checks that countText puts the number before the phrase that agrees with it, and that agreeing
 * returns the phrase alone.
 */
#include "platform/CountText.h"

#include <gtest/gtest.h>

namespace
{
TEST (CountText, OnlyACountOfOneTakesTheSingular)
{
    struct Case
    {
        juce::int64 count;
        const char* expected;
    };
    // The last count does not fit in 32 bits, so narrowing it to an int on the way would print a
    // different number.
    const Case cases[] = {
        { 0, "0 parameters jump" },
        { 1, "1 parameter jumps" },
        { 2, "2 parameters jump" },
        { -1, "-1 parameters jump" }, // no count of things: never the singular
        { 11, "11 parameters jump" },
        { 5000000000, "5000000000 parameters jump" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        EXPECT_EQ (trelka::countText (c.count, "parameter jumps", "parameters jump"), c.expected);
    }
    EXPECT_EQ (trelka::agreeing (1, "clicks when it jumps", "click when they jump"), "clicks when it jumps");
    EXPECT_EQ (trelka::agreeing (3, "clicks when it jumps", "click when they jump"), "click when they jump");
}
} // namespace
