#include "engine/LinearLeak.h"

#include <gtest/gtest.h>

// The own-ring simulation takes the device's linear response only as far as it rings: past twice
// its ring-out the room holds the smear of folded products and the orders above those read, which
// taken for its ring once hid real lines under floors 2 dB over them.
TEST (LinearLeak, TheOwnRingIsTakenAsFarAsTheDeviceRings)
{
    struct Case
    {
        long room;
        double ringOutSeconds, rate;
        long expected;
    };
    const Case cases[] = {
        { 400000, 0.003, 48000.0, 528 },    // a filter: (2 x 3 ms + 5 ms) x 48 kHz
        { 400000, 0.0, 44100.0, 221 },      // no ring out at all: the margin alone, rounded up
        { 400000, 2.5, 48000.0, 240240 },   // a reverb well within the room
        { 400000, 4.2, 48000.0, 400000 },   // a ring past the room: all of it, and it runs on
        { 400000, 8.4, 48000.0, 400000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::detail::ownRingSamples (c.room, c.ringOutSeconds, c.rate), c.expected) << c.ringOutSeconds << " s";
}
