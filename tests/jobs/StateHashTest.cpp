/*
 * Pins stateHash to known 64-bit FNV-1a results, then checks that swapped bytes and an extra zero
 * byte each change the hash.
 */
#include "jobs/StateHash.h"

#include <gtest/gtest.h>

namespace
{
TEST (StateHash, MatchesTheFnv1a64Vectors)
{
    struct Case
    {
        const char* text;
        std::uint64_t hash;
    };

    const Case cases[] = {
        { "", 0xcbf29ce484222325ull },
        { "a", 0xaf63dc4c8601ec8cull },
        { "foobar", 0x85944171f73967e8ull },
    };

    for (const auto& c : cases)
    {
        const juce::MemoryBlock block (c.text, std::strlen (c.text));
        EXPECT_EQ (trelka::plugin::stateHash (block), c.hash) << '"' << c.text << '"';
    }
}

TEST (StateHash, SeesEveryByteAndItsPlace)
{
    // The two zero blocks differ only in length: xor with 0 changes nothing, so only the multiply
    // per byte separates them.
    const juce::MemoryBlock ab ("ab", 2), ba ("ba", 2), zeros (4, true), zerosLonger (5, true);
    EXPECT_NE (trelka::plugin::stateHash (ab), trelka::plugin::stateHash (ba));
    EXPECT_NE (trelka::plugin::stateHash (zeros), trelka::plugin::stateHash (zerosLonger));
}
} // namespace
