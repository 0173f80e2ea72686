#include "jobs/ProbeEngine.h"
#include "tests/BoundedRun.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::ProbeEngine;

// A WAV header with 64 bytes of 16-bit stereo silence at the given rate.
juce::MemoryBlock wavAt (juce::uint32 rate)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (36 + 64);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (static_cast<int> (rate));
    out.writeInt (static_cast<int> (rate * 4));
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (64);
    out.writeRepeatedByte (0, 64);
    return out.getMemoryBlock();
}

TEST (HostileProbe, ARateOutsideTheDeviceRatesBuildsNothing)
{
    // A sequence for a 4 MHz capture asked for more than 2 GB.
    trelka::test::ScratchFolder folder { "trelka-hostile-probe" };
    const auto file = folder / "four-megahertz.wav";
    const auto bytes = wavAt (4000000u);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ProbeEngine engine;
    std::shared_ptr<const ProbeEngine::Outcome> outcome;
    juce::String error;
    const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory, [&] {
        // The same rate from the stream: the thread looks at it before it takes the file.
        engine.setSampleRate (4000000.0);
        ASSERT_TRUE (engine.analyseFile (file, error)) << error;
        for (int tries = 0; tries < 2000 && (outcome = engine.getOutcome()) == nullptr; ++tries)
            juce::Thread::sleep (5);
    });
    EXPECT_LT (seconds, 15.0);
    ASSERT_NE (outcome, nullptr);
    EXPECT_EQ (outcome->name, "four-megahertz.wav");
    EXPECT_FALSE (outcome->result.found);
    EXPECT_FALSE (outcome->latencyKnown);
    EXPECT_EQ (outcome->result.message,
               "cannot read " + file.getFullPathName() + ": its sample rate of 4000000 Hz is outside 1 kHz to 768 kHz");
    EXPECT_EQ (engine.sequenceSeconds(), 0.0);
    EXPECT_EQ (engine.getStatus(), "Making the sequence...");
}
} // namespace
