#include "processor/TrelkaProcessor.h"
#include "tests/TestAccess.h"

#include "TestInstances.h"
#include "tests/MessageLoop.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using trelka::plugin::TestAccess;

namespace
{
using trelka::plugin::TrelkaProcessor;
using trelka::test::makeBuffer;
using trelka::test::TestFormat;
using trelka::test::TestInstance;

constexpr double rate = 48000.0;
constexpr int ramp = 960; // 20 ms at 48 kHz
// Waits for a worker poll every 5 ms for a minute: its thread runs at low priority and may wait
// long for a core on a busy machine.
constexpr int generousTries = 12000;

struct Bench
{
    explicit Bench (int block = 512, int listen = 0, bool bypass = false)
    {
        processor.getFormatManager().addFormat (new TestFormat());
        processor.getListenParameter() = listen;
        *dynamic_cast<juce::AudioParameterBool*> (processor.getBypassParameter()) = bypass;
        processor.prepareToPlay (rate, block);
    }

    // "builtin:..." is one of the program's reference processors, "test:..." a TestInstance.
    void load (int slot, const juce::String& id)
    {
        auto description = TestFormat::describe (id);
        if (id.startsWith ("builtin:"))
            description.pluginFormatName = "Reference";
        juce::String error;
        ASSERT_TRUE (TestAccess::slot (processor, slot).load (processor.getFormatManager(), description, {}, rate,
                                                                       processor.getPreparedBlockSize(), processor.isPrepared(), error))
            << error;
    }

    TestInstance& instance (int slot) { return *dynamic_cast<TestInstance*> (processor.getSlot (static_cast<size_t> (slot)).getInstance()); }

    // Runs the signal through in blocks of `block` samples and returns the whole output.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int block)
    {
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < output.getNumSamples(); pos += block)
        {
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), pos,
                                           juce::jmin (block, output.getNumSamples() - pos));
            processor.processBlock (view, midi);
        }
        return output;
    }

    TrelkaProcessor processor;
};

juce::AudioBuffer<float> constant (int samples, float value = 1.0f)
{
    return makeBuffer (2, samples, [value] (int, int) { return value; });
}

TEST (AudioPath, EverySourceComesOutAlignedOnTheLargerLatency)
{
    for (int listen = 0; listen < 3; ++listen)
    {
        SCOPED_TRACE (testing::Message() << "listen " << listen);
        Bench bench (512, listen);
        bench.load (0, "builtin:delay:100");
        bench.load (1, "builtin:delay:30");
        EXPECT_EQ (bench.processor.getLatencySamples(), 100);

        const auto impulse = makeBuffer (2, 1024, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; });
        const auto out = bench.run (impulse, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (out.getSample (ch, i), i == 100 ? 1.0f : 0.0f) << "channel " << ch << " sample " << i;
    }
}

TEST (AudioPath, EmptySlotsGiveTheInputTimesTheOutputGain)
{
    for (int listen = 0; listen < 3; ++listen)
    {
        SCOPED_TRACE (testing::Message() << "listen " << listen);
        juce::Random random (listen);
        const auto input = makeBuffer (2, 700, [&random] (int, int) { return random.nextFloat() - 0.5f; });
        Bench bench (256, listen);
        bench.processor.getOutputParameter() = -6.0f;
        bench.processor.prepareToPlay (rate, 256); // the new level at once, without a ramp
        const auto out = bench.run (input, 256);
        const auto gain = std::pow (10.0f, -0.3f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 700; ++i)
                ASSERT_FLOAT_EQ (out.getSample (ch, i), input.getSample (ch, i) * gain);
    }
}

TEST (AudioPath, NeverPreparedPassesTheInputBitForBit)
{
    TrelkaProcessor processor;
    juce::Random random (7);
    const auto input = makeBuffer (2, 300, [&random] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
    auto buffer = input;
    processor.getOutputParameter() = -12.0f;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), 300 * sizeof (float)), 0);
}

TEST (AudioPath, MoreChannelsThanPreparedAreOnlyDelayed)
{
    Bench bench (64);
    bench.load (0, "test:0.5:10");
    auto buffer = makeBuffer (3, 64, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; });
    juce::MidiBuffer midi;
    bench.processor.processBlock (buffer, midi);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), i == 10 ? 1.0f : 0.0f) << "channel " << ch;
    EXPECT_TRUE (bench.instance (0).blockSizes.empty());
}

// Slot A plays the input, slot B silence: the output is the listen gain of whichever is heard.
TEST (AudioPath, ListenSwitchCrossfadesLinearlyOverTwentyMilliseconds)
{
    Bench bench (480);
    bench.load (1, "test:0:0");

    bench.processor.getListenParameter() = 1; // A to B
    auto out = bench.run (constant (480), 480);
    for (int k = 0; k < 480; ++k)
        ASSERT_NEAR (out.getSample (0, k), 1.0f - static_cast<float> (k + 1) / ramp, 1e-4f) << k;

    bench.processor.getListenParameter() = 0; // back before the end: from 0.5 up again
    out = bench.run (constant (2 * 480), 480);
    for (int k = 0; k < 2 * 480; ++k)
    {
        const auto expected = k < ramp ? 0.5f + 0.5f * static_cast<float> (k + 1) / ramp : 1.0f;
        ASSERT_NEAR (out.getSample (1, k), expected, 1e-4f) << k;
    }
}

TEST (AudioPath, BypassFadesToDryWhateverTheListenChoice)
{
    Bench bench (480);
    bench.load (0, "test:0:0"); // A silent, listened to
    EXPECT_EQ (bench.run (constant (480), 480).getSample (0, 479), 0.0f);

    *dynamic_cast<juce::AudioParameterBool*> (bench.processor.getBypassParameter()) = true;
    const auto out = bench.run (constant (2 * 480), 480);
    for (int k = 0; k < 2 * 480; ++k)
        ASSERT_NEAR (out.getSample (0, k), static_cast<float> (k + 1) / ramp, 1e-4f) << k;

    Bench bypassed (480, 0, true); // bypassed from the start: dry at once
    bypassed.load (0, "test:0:0");
    EXPECT_EQ (bypassed.run (constant (480), 480).getSample (0, 0), 1.0f);
}

TEST (AudioPath, OutputLevelRampsOverOneBufferAtATime)
{
    Bench bench (512);
    bench.processor.getOutputParameter() = -20.0f;
    const auto out = bench.run (constant (1024), 1024); // two chunks, one output ramp
    for (int k = 0; k < 1024; ++k)
    {
        const auto expected = k < ramp ? 1.0f - 0.9f * static_cast<float> (k + 1) / ramp : 0.1f;
        ASSERT_NEAR (out.getSample (0, k), expected, 1e-4f) << k;
    }
}

// The block-fault reference adds 0.01 to the first sample of every block it is given, so its
// output on silence shows where the chunks began.
TEST (AudioPath, LongBlocksGoThroughInPreparedChunksWithALoadValueEach)
{
    Bench bench (512);
    bench.load (0, "builtin:fault:block");
    const auto out = bench.run (constant (1500, 0.0f), 1500);
    for (int i = 0; i < 1500; ++i)
        ASSERT_FLOAT_EQ (out.getSample (0, i), i == 0 || i == 512 || i == 1024 ? 0.01f : 0.0f) << i;
    const auto history = bench.processor.getLoadHistory();
    ASSERT_EQ (history.size(), 3u);
    for (auto value : history)
        EXPECT_GE (value, 0.0f);
}

TEST (AudioPath, LoadHistoryKeepsTheNewestThousandAndTwentyFour)
{
    Bench bench (32);
    bench.load (0, "test:1:0");
    bench.run (constant (1500 * 32), 32);
    EXPECT_EQ (bench.processor.getLoadHistory().size(), 1024u);
}

// Slot A halves the signal; slot B's latency of 100 sets the alignment. A block during which
// the message thread holds slot A plays the aligned dry signal instead; and when A comes back,
// the 100 samples still due from the skipped block come out dry too, in their place, not as
// audio that sat in A's delay ring from before the gap.
TEST (AudioPath, BusySlotPlaysAlignedDryAndComesBackWithoutStaleAudio)
{
    Bench bench (64);
    bench.load (0, "test:0.5:0");
    bench.load (1, "test:1:100");
    ASSERT_EQ (bench.processor.getLatencySamples(), 100);

    const auto input = makeBuffer (2, 6 * 64, [] (int, int i) { return static_cast<float> (i + 1); });
    auto output = input;
    juce::MidiBuffer midi;
    const int busyBlock = 2;
    for (int block = 0; block < 6; ++block)
    {
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, block * 64, 64);
        if (block == busyBlock)
        {
            const trelka::plugin::HostedSlot::Held held (TestAccess::slot (bench.processor, 0));
            bench.processor.processBlock (view, midi);
        }
        else
        {
            bench.processor.processBlock (view, midi);
        }
    }

    for (int n = 0; n < output.getNumSamples(); ++n)
    {
        const auto source = n - 100;
        const auto skipped = n / 64 == busyBlock || source / 64 == busyBlock;
        const auto expected = source < 0 ? 0.0f : (skipped ? 1.0f : 0.5f) * input.getSample (0, source);
        ASSERT_EQ (output.getSample (0, n), expected) << "sample " << n;
        ASSERT_EQ (output.getSample (1, n), expected) << "sample " << n;
    }
    EXPECT_EQ (bench.processor.getLoadHistory().size(), 5u); // none for the busy block
}

// The load shown belongs to the plug-in in slot A: it goes when that plug-in is unloaded or
// replaced, and stays when a load into the slot fails.
TEST (AudioPath, TheLoadHistoryBelongsToThePlugInInSlotA)
{
    const trelka::test::TemporaryHome home; // a loaded plug-in enters the recent list there
    Bench bench (64);
    auto& processor = bench.processor;
    const auto loadA = [&processor] (const juce::String& id)
    {
        juce::String error;
        return processor.loadSlot (0, TestFormat::describe (id), {}, error, TrelkaProcessor::keepWhatWasLoaded);
    };
    ASSERT_TRUE (loadA ("test:0.5:0"));
    bench.run (constant (640), 64);
    EXPECT_EQ (processor.getLoadHistory().size(), 10u);

    EXPECT_FALSE (loadA ("test:fail"));
    EXPECT_EQ (processor.getLoadHistory().size(), 10u); // the plug-in that stays keeps its history
    bench.run (constant (320), 64);
    EXPECT_EQ (processor.getLoadHistory().size(), 15u);

    processor.unloadSlot (0);
    EXPECT_TRUE (processor.getLoadHistory().empty());

    ASSERT_TRUE (loadA ("test:0.5:0"));
    EXPECT_TRUE (processor.getLoadHistory().empty()); // the same plug-in, another instance
    bench.run (constant (192), 64);
    EXPECT_EQ (processor.getLoadHistory().size(), 3u);
}

// With audio running (a thread of the test's own calling processBlock, as the device does), a
// plug-in in slot A that hangs in processBlock holds the audio thread and no command: UNLOAD,
// the LOAD of another plug-in and the release of a device restart each return once the slot has
// waited for the audio thread, and not much later (not twice). The instance stays set aside;
// once the audio thread is back, slot A plays what the command left: the aligned dry signal, or
// the new plug-in.
TEST (AudioPath, APlugInHangingInTheAudioThreadHoldsUpNoCommand)
{
    using trelka::plugin::HostedSlot;
    struct Case
    {
        const char* command;
        std::function<void (TrelkaProcessor&)> run;
        float after; // what a block of ones comes out as, once the audio thread is back
    };
    const Case cases[] = {
        { "unload", [] (TrelkaProcessor& p) { p.unloadSlot (0); }, 1.0f },
        { "load another", [] (TrelkaProcessor& p)
          {
              juce::String error;
              EXPECT_TRUE (p.loadSlot (0, TestFormat::describe ("test:0.25:0"), {}, error, TrelkaProcessor::keepWhatWasLoaded));
          }, 0.25f },
        { "device restart", [] (TrelkaProcessor& p) { p.releaseResources(); }, 1.0f },
    };

    const trelka::test::TemporaryHome home; // a loaded plug-in enters the recent list there
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        Bench bench (64);
        TestInstance::hangRelease.reset();
        juce::String error;
        ASSERT_TRUE (bench.processor.loadSlot (0, TestFormat::describe ("test:0.5:0:hang"), {}, error,
                                               TrelkaProcessor::keepWhatWasLoaded));
        const auto aliveBefore = TestInstance::alive.load();

        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::atomic<float> lastOut { 0.0f };
        std::thread audio ([&]
        {
            juce::MidiBuffer midi;
            while (! stop)
            {
                auto buffer = constant (64);
                bench.processor.processBlock (buffer, midi);
                lastOut = buffer.getSample (0, 63);
                ++blocks;
            }
        });
        ASSERT_TRUE (TestInstance::hangEntered.wait (trelka::test::generousWaitMs));

        const auto start = std::chrono::steady_clock::now();
        c.run (bench.processor);
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        std::cout << c.command << " with the audio thread stuck in slot A took " << took << " ms\n";
        EXPECT_GE (took, HostedSlot::leaveTimeoutMs - 1.0);
        EXPECT_LT (took, 2.0 * HostedSlot::leaveTimeoutMs);
        EXPECT_EQ (TestInstance::alive.load(), aliveBefore + (c.after == 0.25f ? 1 : 0)); // none deleted
        EXPECT_EQ (blocks.load(), 0); // the audio thread is still inside the plug-in

        TestInstance::hangRelease.signal();
        const auto backAt = blocks.load();
        ASSERT_TRUE (trelka::test::pumpUntil ([&] { return blocks.load() > backAt + 2; }));
        EXPECT_EQ (lastOut.load(), c.after);
        stop = true;
        audio.join();
    }
}

TEST (AudioPath, ReleaseLeavesTheSlotsToTheDrySignal)
{
    Bench bench (64);
    bench.load (0, "test:0.5:0");
    bench.processor.releaseResources();
    EXPECT_FALSE (bench.processor.isPrepared());
    EXPECT_FALSE (bench.instance (0).prepared);
    EXPECT_EQ (bench.run (constant (64), 64).getSample (0, 10), 1.0f);

    bench.processor.prepareToPlay (rate, 64);
    EXPECT_TRUE (bench.instance (0).prepared);
    EXPECT_EQ (bench.run (constant (64), 64).getSample (0, 10), 0.5f);
}

TEST (AudioPath, PreparingOffTheMessageThreadPreparesTheSlotsLater)
{
    Bench bench (64);
    bench.load (0, "test:0.5:0");
    bench.processor.releaseResources();

    struct Preparer : juce::Thread
    {
        explicit Preparer (TrelkaProcessor& p) : juce::Thread ("preparer"), processor (p) {}
        void run() override { processor.prepareToPlay (rate, 128); }
        TrelkaProcessor& processor;
    } preparer (bench.processor);
    preparer.startThread();
    ASSERT_TRUE (preparer.waitForThreadToExit (5000));

    EXPECT_TRUE (bench.processor.isPreparePending());
    EXPECT_FALSE (bench.instance (0).prepared);
    bench.processor.handleUpdateNowIfNeeded();
    EXPECT_FALSE (bench.processor.isPreparePending());
    EXPECT_TRUE (bench.instance (0).prepared);
    EXPECT_EQ (bench.instance (0).preparedBlock, 128);
}

TEST (AudioPath, LatencyAndTailFollowTheSlots)
{
    Bench bench (64);
    const auto counter = bench.processor.getLayoutCount();
    bench.load (0, "test:1:40");
    EXPECT_EQ (bench.processor.getLatencySamples(), 40);
    bench.load (1, "test:1:70");
    EXPECT_EQ (bench.processor.getLatencySamples(), 70);
    bench.instance (1).setLatencySamples (10); // the plug-in changes its mind
    EXPECT_EQ (bench.processor.getLatencySamples(), 40);
    TestAccess::slot (bench.processor, 0).unload();
    EXPECT_EQ (bench.processor.getLatencySamples(), 10);
    EXPECT_EQ (bench.processor.getLayoutCount(), counter + 4);
}
} // namespace

// Slot A halves the signal and is aligned on slot B's latency of 100: the live analyser gets the
// input and A's aligned output with that latency, only while the LIVE tab is shown.
TEST (AudioPath, TheLiveAnalyserHearsTheInputAndSlotAsAlignedOutputWhileShown)
{
    Bench bench (512);
    bench.load (0, "test:0.5:0");
    bench.load (1, "test:1:100");
    juce::Random random (5);
    const auto noise = makeBuffer (2, 48000, [&random] (int, int) { return random.nextFloat() - 0.5f; });

    auto& analyser = TestAccess::liveAnalyser (bench.processor);
    bench.run (noise, 512);
    auto before = analyser.getSnapshot(); // the fresh start, published once
    for (int tries = 0; tries < generousTries && before == nullptr; ++tries)
    {
        juce::Thread::sleep (5);
        before = analyser.getSnapshot();
    }
    ASSERT_NE (before, nullptr);
    EXPECT_EQ (before->seconds, 0.0); // nothing was pushed while hidden

    analyser.active = true;
    bench.run (noise, 512);
    std::shared_ptr<const trelka::plugin::LiveAnalyser::Snapshot> snapshot;
    for (int tries = 0; tries < generousTries && (snapshot == nullptr || snapshot->seconds < 1.0); ++tries)
    {
        juce::Thread::sleep (5);
        snapshot = analyser.getSnapshot();
    }
    ASSERT_NE (snapshot, nullptr);
    EXPECT_EQ (snapshot->seconds, 1.0);
    EXPECT_EQ (snapshot->latencySamples, 100);
    ASSERT_GT (snapshot->averages, 0);
    for (size_t i = 0; i < snapshot->frequencyHz.size(); ++i)
        if (snapshot->frequencyHz[i] >= 100.0 && snapshot->frequencyHz[i] <= 10000.0)
        {
            ASSERT_NEAR (snapshot->gainDb[i], 20.0 * std::log10 (0.5), 0.01) << snapshot->frequencyHz[i] << " Hz";
            ASSERT_GT (snapshot->coherence[i], 0.999) << snapshot->frequencyHz[i] << " Hz";
        }
}

// The probe's send replaces the output after the output level, and the send carries the host's
// play position to the engines that listen for it.
TEST (AudioPath, TheProbeSendsAfterTheOutputLevelWithTheHostsPosition)
{
    struct PlayingHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo position;
            position.setIsPlaying (true);
            position.setTimeInSamples (4096);
            return position;
        }
    } head;

    Bench bench (512);
    bench.processor.getOutputParameter() = -6.0f;
    bench.processor.prepareToPlay (rate, 512);
    bench.processor.setPlayHead (&head);
    const auto& probe = bench.processor.getProbeEngine();
    for (int tries = 0; tries < generousTries && probe.sequenceSeconds() == 0.0; ++tries)
        juce::Thread::sleep (5);

    juce::String error;
    ASSERT_TRUE (bench.processor.playProbe (error)) << error;
    const auto out = bench.run (constant (512), 512);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f); // the sequence's silent lead-in, not the input at -6 dB
    EXPECT_EQ (trelka::plugin::probeSendTime.load(), 4096);
    EXPECT_TRUE (probe.getStatus().startsWith ("Sending 0.0 / "));
    bench.processor.setPlayHead (nullptr);
}
