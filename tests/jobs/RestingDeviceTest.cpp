#include "jobs/InstanceDevice.h"

#include "engine/Levels.h"
#include "tests/InProcessPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// A plug-in with memory: per channel y[n] = x[n] + g·y[n - delay], with g such that its echoes
// fall 60 dB in `rt60` seconds, plus noise of its own; its echoes may be heard `wet` times as
// loud beside the dry input (y = x + wet·g·y[n - delay] of the line), or, like an effect delay
// without its dry signal, only the echoes, y[n - delay]. Like many real reverbs it may keep its
// ring through a reset. It counts the samples it processed.
class MemoryInstance final : public trelka::test::InProcessInstance
{
public:
    struct Options
    {
        double rt60 = 1.0;
        int delay = 241;
        bool forgetsOnReset = true;
        float noise = 0.0f; // peak of the noise it adds, full scale 1
        bool dry = true;    // false: only the echoes come out, the first a whole delay late
        double wet = 1.0;   // the echoes' level beside the dry input
    };

    explicit MemoryInstance (Options optionsToUse)
        : InProcessInstance (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          options (optionsToUse)
    {
        feedback = std::pow (10.0, -3.0 * options.delay / (options.rt60 * rate));
        setRateAndBufferSizeDetails (rate, block);
        clear();
    }

    void fillInPluginDescription (juce::PluginDescription& description) const override { description.name = getName(); }
    const juce::String getName() const override { return "Memory"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void reset() override
    {
        ++resets;
        if (options.forgetsOnReset)
            clear();
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto& slot = rings[c][(size_t) position];
                const auto echo = slot;
                const double x = buffer.getSample (c, i);
                slot = x + feedback * slot;
                buffer.setSample (c, i, static_cast<float> (options.dry ? x + options.wet * feedback * echo : echo)
                                            + options.noise * (2.0f * noise.nextFloat() - 1.0f));
            }
            position = (position + 1) % options.delay;
        }
        processed += buffer.getNumSamples();
    }
    using juce::AudioPluginInstance::processBlock;

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    int processed = 0;
    int resets = 0;

private:
    void clear()
    {
        for (auto& ring : rings)
            ring.assign ((size_t) options.delay, 0.0);
        position = 0;
    }

    const Options options;
    double feedback = 0.0;
    std::vector<double> rings[2];
    int position = 0;
    juce::Random noise { 5 };
};

juce::AudioBuffer<float> loudNoise (int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (11);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);
    return buffer;
}

double peakDb (const juce::AudioBuffer<float>& buffer)
{
    return trelka::amplitudeToDb (juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                                              buffer.getMagnitude (1, 0, buffer.getNumSamples())));
}

// After a full-scale render, the next render of sound starts from rest: what comes out before
// its input does (silence, then a click at its last sample) is what the rest left. A render of
// silence listens to what the plug-in makes of itself: nothing of the earlier render is left.
TEST (RestingDevice, EveryRenderStartsFromRestAndAPlugInWithoutMemoryPaysTwoBlocks)
{
    struct Case
    {
        const char* what;
        MemoryInstance::Options options;
        double leftAtMostDb;   // what a render of sound after a full-scale one may still hold
        int restAtMost;        // samples the rest before it may take
        int silentRestAtMost;  // samples the rest before a render of silence may take
    };

    const Case cases[] = {
        // A delay of one sample without feedback is no memory at all.
        { "no memory", { 1.0e-9, 1, true, 0.0f }, trelka::noLevelDb, 2 * block, 2 * block },
        { "a comb that forgets on reset", { 1.0, 241, true, 0.0f }, trelka::noLevelDb, 2 * block, 2 * block },
        // Its echoes pile up to about +15 dBFS on a full-scale drive; from there to 100 dB under
        // the drive at 60 dB a second is a little under 2 s. To 300 dB under full scale, where
        // nothing is read any more, 5.25 s, then 3 s more for a tail that may rise again.
        { "a comb that keeps its ring", { 1.0, 241, false, 0.0f }, -100.0, 100800, 400000 },
        // Its line holds the half second of silence before the noise, then the noise: 1 s of
        // it out, and a hold as long as its answer is late (1 s) on top; before silence the 3 s
        // more of a tail.
        { "an echo 1 s late that keeps its line", { 1.0e-3, 48000, false, 0.0f, false }, trelka::noLevelDb, 100800, 242000 },
    };

    for (const auto& c : cases)
    {
        MemoryInstance instance (c.options);
        trelka::plugin::InstanceDevice device (instance, {}, rate, block);

        device.render (loudNoise (24000), 0);
        auto before = instance.processed;
        auto resetsBefore = instance.resets;
        juce::AudioBuffer<float> click (2, 48000);
        click.clear();
        click.setSample (0, 47999, 1.0f);
        click.setSample (1, 47999, 1.0f);
        auto output = device.render (click, 0);
        output.setSize (2, 47999, true);
        EXPECT_LE (peakDb (output), c.leftAtMostDb) << c.what;
        EXPECT_EQ (instance.resets, resetsBefore + 1) << c.what;
        EXPECT_LE (instance.processed - before - 48000, c.restAtMost) << c.what;
        EXPECT_GE (instance.processed - before - 48000, 2 * block) << c.what;

        device.render (loudNoise (24000), 0);
        before = instance.processed;
        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        EXPECT_TRUE (trelka::isNoLevel (peakDb (device.render (silence, 0)))) << c.what;
        EXPECT_LE (instance.processed - before - 48000, c.silentRestAtMost) << c.what;
        EXPECT_TRUE (trelka::plugin::memoryNotes (device.memory()).isEmpty()) << c.what;
    }
}

TEST (RestingDevice, RingOutIsTheTimeItTakesToFall60DbAfterABurst)
{
    struct Case
    {
        const char* what;
        MemoryInstance::Options options;
        double low, high; // seconds
    };

    const Case cases[] = {
        { "no memory", { 1.0e-9, 1, true, 0.0f }, 0.0, 0.0 },
        // The ring starts a few dB under the burst's peak, so a little less than the rt60.
        { "a comb of 1 s", { 1.0, 241, true, 0.0f }, 0.85, 1.05 },
        { "a comb of 1 s that keeps its ring", { 1.0, 241, false, 0.0f }, 0.85, 1.05 },
        { "a comb of 0.25 s", { 0.25, 241, true, 0.0f }, 0.2, 0.27 },
        // Nothing during the 0.1 s burst; its one echo (no feedback to speak of) ends 1 s after
        // the burst did, within a block.
        { "an echo 1 s late", { 1.0e-3, 48000, true, 0.0f, false }, 1.0, 1.0 + block / rate },
        { "an echo 2 s late", { 1.0e-3, 96000, false, 0.0f, false }, 2.0, 2.0 + block / rate },
        // Its tail starts about 20 dB under the burst (echoes of 0.02, piled up a few times over)
        // and falls 60 dB under its own loudest in about the rt60.
        { "a comb of 1 s heard far under its dry sound", { 1.0, 241, true, 0.0f, true, 0.02 }, 0.9, 1.05 },
        // Echoes 170 ms apart, 0.69 of the one before (g = 10^(-3·8160 / (3.165·48000))): the
        // burst of 0.1 s leaves 70 ms of silence before each. 0.69^19 is 61 dB down: the last
        // echo above 60 dB under the first is the nineteenth, ending 19·0.17 s after the burst.
        { "echoes that come back after their dry sound", { 3.165, 8160, true, 0.0f, true, 1.0 }, 3.2, 3.25 },
    };

    for (const auto& c : cases)
    {
        MemoryInstance instance (c.options);
        trelka::plugin::InstanceDevice device (instance, {}, rate, block);
        const auto ringOut = device.ringOutSeconds();
        EXPECT_GE (ringOut, c.low) << c.what;
        EXPECT_LE (ringOut, c.high) << c.what;
        EXPECT_FALSE (device.memory().ringsPastBound) << c.what;
        // An answer that comes late came a whole delay after the burst began.
        if (! c.options.dry)
            EXPECT_NEAR (device.memory().arrivalSeconds, c.options.delay / rate, block / rate) << c.what;
        else
            EXPECT_EQ (device.memory().arrivalSeconds, 0.0) << c.what;
        // The silence before each echo of the burst, heard only where the delay outlasts the burst.
        const auto gap = c.options.dry ? std::max (0.0, (c.options.delay - 0.1 * rate) / rate) : 0.0;
        EXPECT_NEAR (device.memory().echoGapSeconds, gap, block / rate) << c.what;

        // Found once: asking again plays nothing more.
        const auto processed = instance.processed;
        EXPECT_EQ (device.ringOutSeconds(), ringOut) << c.what;
        EXPECT_EQ (instance.processed, processed) << c.what;
        // What a measurement settles for.
        EXPECT_EQ (device.settleAtLeast (0.1), std::max (0.1, ringOut)) << c.what;
    }
}

TEST (RestingDevice, APlugInThatNeverFallsSilentOrRingsPastTheBoundIsMeasuredAndTold)
{
    // Its own noise at about -66 dBFS, and no ring.
    MemoryInstance noisy ({ 1.0e-9, 1, true, 0.0005f });
    trelka::plugin::InstanceDevice device (noisy, {}, rate, block);
    EXPECT_EQ (device.ringOutSeconds(), 0.0);
    EXPECT_NEAR (device.memory().remainingDb, -66.0, 1.0);
    EXPECT_EQ (trelka::plugin::memoryNotes (device.memory()),
               juce::StringArray ("never fell silent: -66.0 dBFS remained between renders"));

    // Once its level is known, a rest waits for that level, not for the bound.
    const auto before = noisy.processed;
    device.render (loudNoise (4800), 0);
    EXPECT_LE (noisy.processed - before - 4800, 2 * block);

    // Echoes that fall 60 dB in 30 s still ring at the bench's longest settle, whether the bound
    // finds them sounding or falling silent between two echoes of an effect delay.
    struct Ringing
    {
        const char* what;
        MemoryInstance::Options options;
        double arrival; // s
    };
    const Ringing cases[] = {
        { "a comb", { 30.0, 4800, true, 0.0f }, 0.0 },
        { "an effect delay's echoes 1.5 s apart", { 30.0, 72000, true, 0.0f, false }, 1.5 },
    };
    for (const auto& c : cases)
    {
        MemoryInstance long_ (c.options);
        trelka::plugin::InstanceDevice ringing (long_, {}, rate, block);
        EXPECT_NEAR (ringing.ringOutSeconds(), c.arrival + trelka::plugin::longestRingOutSeconds, block / rate) << c.what;
        EXPECT_TRUE (ringing.memory().ringsPastBound) << c.what;
        EXPECT_TRUE (trelka::isNoLevel (ringing.memory().remainingDb)) << c.what;
        EXPECT_EQ (trelka::plugin::memoryNotes (ringing.memory()),
                   juce::StringArray ("still ringing after " + juce::String (juce::roundToInt (c.arrival + 10.0))
                                      + " s: its ring may be in the figures"))
            << c.what;
    }

    // Readings that still moved at the longest settle their measurement gives: the longest of
    // those settles is told, in whole seconds.
    MemoryInstance long_ (cases[0].options);
    trelka::plugin::InstanceDevice ringing (long_, {}, rate, block);
    ringing.ringOutSeconds(); // learns what it holds first: a reading comes after that
    ASSERT_TRUE (ringing.memory().ringsPastBound);
    for (const auto seconds : { 32.8, 39.9, 36.9 })
        ringing.readingStillChanging (seconds);
    EXPECT_EQ (trelka::plugin::memoryNotes (ringing.memory()),
               juce::StringArray ({ "still ringing after 10 s: its ring may be in the figures", "settled 40 s, still changing" }));
}
} // namespace
