#include "engine/ProbeFile.h"
#include "jobs/ProbeEngine.h"
#include "tests/BoundedRun.h"
#include "tests/ExpandingFlac.h"
#include "tests/SanitizerSlowdown.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
    const auto refusal = "cannot read " + file.getFullPathName() + ": its sample rate of 4000000 Hz is outside 1 kHz to 768 kHz";
    juce::String error;
    const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory, [&] {
        // The same rate from the stream: the thread looks at it before it takes the file.
        engine.setSampleRate (4000000.0);
        ASSERT_TRUE (engine.analyseFile (file, error)) << error;
        for (int tries = 0; tries < 2000 && engine.getStatus() != refusal; ++tries)
            juce::Thread::sleep (5);
    });
    EXPECT_LT (seconds, 15.0);
    // Refused with its reason, before any sequence: no decoding is published for it.
    EXPECT_EQ (engine.getStatus(), refusal);
    EXPECT_EQ (engine.getOutcome(), nullptr);
    EXPECT_EQ (engine.sequenceSeconds(), 0.0);
}

// The process's peak resident memory in bytes (VmHWM), after setting it back to what is resident
// now when `reset`; 0 where /proc does not tell.
long long peakResidentBytes (bool reset = false)
{
    if (reset)
        std::ofstream ("/proc/self/clear_refs") << "5";
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stoll (line.substr (6)) * 1024;
    return 0;
}

// The CPU time in seconds that the process's thread of this name has used so far (its run time
// in /proc, in nanoseconds); -1 when there is no such thread.
double cpuSecondsOfThread (const std::string& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim().toStdString() != name)
            continue;
        std::ifstream schedstat (task.getChildFile ("schedstat").getFullPathName().toStdString());
        long long runNanoseconds = 0;
        schedstat >> runNanoseconds;
        return static_cast<double> (runNanoseconds) / 1.0e9;
    }
    return -1.0;
}

TEST (HostileProbe, AFileLongerThanACaptureCanHoldIsRefusedWithItsLengthQuicklyAndInLittleMemory)
{
    // Constant FLAC frames: 57 KB expand to 2^28 frames (5592.4 s at 48 kHz), 491 KB to 2^31
    // (beyond a buffer's frame count), with the length in the header or left out.
    trelka::test::ScratchFolder folder { "trelka-hostile-probe" };
    ProbeEngine engine;
    engine.setSampleRate (48000.0);
    for (int tries = 0; tries < 60000 && engine.sequenceSeconds() == 0.0; ++tries)
        juce::Thread::sleep (5);
    ASSERT_GT (engine.sequenceSeconds(), 0.0);
    const auto longest = juce::String (engine.sequenceSeconds() + trelka::probeFileMarginSeconds, 1) + " s";

    const struct
    {
        const char* name;
        std::int64_t frames;
        bool stated;
        juce::String lasts;
    } cases[] = {
        { "stated28.flac", std::int64_t (1) << 28, true, "5592.4 s" },
        { "unstated28.flac", std::int64_t (1) << 28, false, "more than " + longest },
        { "stated31.flac", std::int64_t (1) << 31, true, "44739.2 s" },
        { "unstated31.flac", std::int64_t (1) << 31, false, "more than " + longest },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder / c.name;
        ASSERT_TRUE (trelka::test::ExpandingFlac::write (file, c.frames, 48000, c.stated));

        const auto refusal = juce::String (c.name) + " lasts " + c.lasts + ", longer than the " + longest + " a probe file may last";
        juce::String error;
        const auto residentBefore = peakResidentBytes (true);
        const auto cpuBefore = cpuSecondsOfThread ("Trelka probe");
        const auto seconds = trelka::test::secondsWithinMemory (200LL * 1024 * 1024, [&] {
            ASSERT_TRUE (engine.analyseFile (file, error)) << error;
            for (int tries = 0; tries < 20000 && engine.getStatus() != refusal; ++tries)
                juce::Thread::sleep (1);
        });
        const auto grownMb = static_cast<double> (peakResidentBytes() - residentBefore) / (1024.0 * 1024.0);
        // The work the refusal took the probe's thread: on a busy machine the time it waits for
        // a core comes on top of it.
        const auto cpu = cpuSecondsOfThread ("Trelka probe") - cpuBefore;
        std::cout << "  " << c.name << " (" << file.getSize() << " bytes): refused after " << cpu << " s of work in "
                  << seconds << " s, peak resident memory " << grownMb << " MB above the start\n";

        // Refused with its length on the status line; nothing was decoded, so nothing is published.
        EXPECT_EQ (engine.getStatus(), refusal);
        EXPECT_EQ (engine.getOutcome(), nullptr);
        EXPECT_GE (cpuBefore, 0.0);
        EXPECT_LT (cpu, 1.0 * trelka::test::sanitizerSlowdown);
        EXPECT_LT (grownMb, 200.0);
    }
}
} // namespace
