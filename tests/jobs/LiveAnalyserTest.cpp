#include "jobs/LiveAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{
using trelka::plugin::LiveAnalyser;
using Snapshot = LiveAnalyser::Snapshot;

constexpr double rate = 48000.0;

juce::AudioBuffer<float> stereo (int frames, const std::function<float (int channel, int frame)>& sample)
{
    juce::AudioBuffer<float> buffer (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, sample (c, i));
    return buffer;
}

juce::AudioBuffer<float> sine (int frames, double hz, double amplitude, double sampleRate = rate)
{
    return stereo (frames, [&] (int, int i) {
        return static_cast<float> (amplitude * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate));
    });
}

// Waits for a snapshot newer than `afterId` that has seen at least `frames` frames since its
// reset (exactly that many when `exact`). The analyser's thread runs at low priority, so on a
// machine busy with other tests it may take a while.
std::shared_ptr<const Snapshot> waitForFrames (const LiveAnalyser& analyser, std::int64_t frames, double sampleRate,
                                               int afterId = 0, bool exact = false)
{
    for (int tries = 0; tries < 6000; ++tries)
    {
        auto snapshot = analyser.getSnapshot();
        if (snapshot != nullptr && snapshot->id > afterId && snapshot->sampleRate == sampleRate)
        {
            const auto seen = std::llround (snapshot->seconds * sampleRate);
            if (exact ? seen == frames : seen >= frames)
                return snapshot;
        }
        juce::Thread::sleep (5);
    }
    ADD_FAILURE() << "no snapshot of " << frames << " frames";
    return analyser.getSnapshot();
}

// The test thread stands in for the audio thread: blocks of 512.
void pushAll (LiveAnalyser& analyser, const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
              int latency, double sampleRate, const std::function<void (int pushed)>& afterBlock = {})
{
    const auto frames = input.getNumSamples();
    for (int pos = 0; pos < frames; pos += 512)
    {
        const auto length = juce::jmin (512, frames - pos);
        const juce::AudioBuffer<float> in (const_cast<float* const*> (input.getArrayOfReadPointers()), 2, pos, length);
        const juce::AudioBuffer<float> out (const_cast<float* const*> (output.getArrayOfReadPointers()), 2, pos, length);
        analyser.push (in, out, latency, sampleRate);
        if (afterBlock)
            afterBlock (pos + length);
    }
}

// Pushes everything, letting the analyser catch up before the FIFO could overflow, and returns
// the snapshot that has seen it all.
std::shared_ptr<const Snapshot> feed (LiveAnalyser& analyser, const juce::AudioBuffer<float>& input,
                                      const juce::AudioBuffer<float>& output, int latency,
                                      double sampleRate = rate, std::int64_t alreadySeen = 0)
{
    const auto before = analyser.getSnapshot();
    const auto afterId = before != nullptr ? before->id : 0;
    pushAll (analyser, input, output, latency, sampleRate, [&] (int pushed) {
        if (pushed % 114688 == 0) // the FIFO holds 131071
            waitForFrames (analyser, alreadySeen + pushed, sampleRate, afterId);
    });
    return waitForFrames (analyser, alreadySeen + input.getNumSamples(), sampleRate, afterId, true);
}

size_t bandOf (const Snapshot& snapshot, double hz)
{
    size_t best = 0;
    for (size_t i = 0; i < snapshot.frequencyHz.size(); ++i)
        if (std::abs (std::log (snapshot.frequencyHz[i] / hz)) < std::abs (std::log (snapshot.frequencyHz[best] / hz)))
            best = i;
    return best;
}

struct LiveAnalyserTest : ::testing::Test
{
    LiveAnalyserTest() { analyser.active = true; }
    LiveAnalyser analyser;
};

TEST_F (LiveAnalyserTest, SineThroughAUnitySlotReadsItsLevelInItsBandWithFullCoherence)
{
    const auto signal = sine (96000, 997.0, 0.5);
    const auto snapshot = feed (analyser, signal, signal, 0);

    ASSERT_GT (snapshot->averages, 0);
    ASSERT_EQ (snapshot->frequencyHz.size(), 240u);
    EXPECT_NEAR (snapshot->frequencyHz.front(), 20.0, 1e-9);
    EXPECT_NEAR (snapshot->frequencyHz.back(), 20000.0, 1e-6);

    const auto band = bandOf (*snapshot, 997.0);
    EXPECT_NEAR (snapshot->inputDb[band], 20.0 * std::log10 (0.5), 0.1);
    EXPECT_NEAR (snapshot->outputDb[band], 20.0 * std::log10 (0.5), 0.1);
    EXPECT_NEAR (snapshot->gainDb[band], 0.0, 0.01);
    EXPECT_GT (snapshot->coherence[band], 0.99);

    // The same signal left and right.
    EXPECT_NEAR (snapshot->correlation, 1.0, 1e-9);
    ASSERT_EQ (snapshot->side.size(), 2048u);
    for (auto s : snapshot->side)
        ASSERT_EQ (s, 0.0);
    EXPECT_NEAR (snapshot->samplePeakDb, 20.0 * std::log10 (0.5), 0.01);
    EXPECT_FALSE (snapshot->silent);
}

TEST_F (LiveAnalyserTest, OppositeChannelsCorrelateAtMinusOneWithNoMid)
{
    const auto signal = stereo (20000, [] (int c, int i) {
        return static_cast<float> ((c == 0 ? 0.3 : -0.3) * std::sin (0.05 * i));
    });
    const auto snapshot = feed (analyser, signal, signal, 0);

    EXPECT_NEAR (snapshot->correlation, -1.0, 1e-9);
    ASSERT_EQ (snapshot->mid.size(), 2048u);
    for (auto m : snapshot->mid)
        ASSERT_EQ (m, 0.0);
}

// White noise through 6 dB of attenuation, 1000 samples late.
struct DelayedNoise
{
    static constexpr int delay = 1000;

    DelayedNoise()
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        input = stereo (frames, [&] (int, int) { return uniform (random); });
        output = stereo (frames, [&] (int c, int i) { return i < delay ? 0.0f : 0.5f * input.getSample (c, i - delay); });
    }

    static constexpr int frames = 120000;
    juce::AudioBuffer<float> input, output;
};

TEST_F (LiveAnalyserTest, AttenuatedDelayedNoiseReadsItsGainWithTheLatencyPassed)
{
    const DelayedNoise noise;
    const auto snapshot = feed (analyser, noise.input, noise.output, DelayedNoise::delay);

    ASSERT_GT (snapshot->averages, 0);
    EXPECT_EQ (snapshot->latencySamples, DelayedNoise::delay);
    int checked = 0;
    for (size_t i = 0; i < snapshot->frequencyHz.size(); ++i)
        if (snapshot->frequencyHz[i] >= 100.0 && snapshot->frequencyHz[i] <= 10000.0)
        {
            ++checked;
            EXPECT_NEAR (snapshot->gainDb[i], 20.0 * std::log10 (0.5), 0.1) << snapshot->frequencyHz[i] << " Hz";
            EXPECT_GT (snapshot->coherence[i], 0.99) << snapshot->frequencyHz[i] << " Hz";
        }
    EXPECT_GT (checked, 100);

    // Each 10 ms of output is paired with the input 1000 samples earlier: exactly a quarter of its power.
    ASSERT_FALSE (snapshot->gainHistory.empty());
    EXPECT_NEAR (snapshot->gainHistory.back(), 20.0 * std::log10 (0.5), 1e-6);
}

TEST_F (LiveAnalyserTest, ALatencyChangeAppliesFromTheFramesPushedWithIt)
{
    // Both parts are in the FIFO before the thread looks (131071 frames fit). The first is
    // analysed at latency 0 and then discarded by the reset; the second, all of it, at 1000.
    const DelayedNoise noise;
    const auto before = sine (9600, 1000.0, 0.9);
    pushAll (analyser, before, before, 0, rate);
    pushAll (analyser, noise.input, noise.output, DelayedNoise::delay, rate);

    const auto snapshot = waitForFrames (analyser, DelayedNoise::frames, rate, 0, true);
    EXPECT_EQ (snapshot->latencySamples, DelayedNoise::delay);
    EXPECT_NEAR (snapshot->samplePeakDb, 20.0 * std::log10 (0.25), 0.1); // half of noise within ±0.5
    ASSERT_FALSE (snapshot->gainHistory.empty());
    EXPECT_NEAR (snapshot->gainHistory.back(), 20.0 * std::log10 (0.5), 1e-6);
}

TEST_F (LiveAnalyserTest, AWrongLatencyLosesCoherence)
{
    const DelayedNoise noise;
    const auto snapshot = feed (analyser, noise.input, noise.output, 0);

    // Unaligned, the cross spectrum turns by 2π·1000/8192 rad from one bin to the next, and a band
    // of ten bins or more sums it nearly to nothing.
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < snapshot->frequencyHz.size(); ++i)
        if (snapshot->frequencyHz[i] >= 1000.0 && snapshot->frequencyHz[i] <= 10000.0)
        {
            sum += snapshot->coherence[i];
            ++count;
        }
    EXPECT_LT (sum / count, 0.2);
}

TEST_F (LiveAnalyserTest, LoudnessWindowsFillBeforeTheyReadAndIntegratedLoudnessMatchesTheLevel)
{
    // A stereo 1 kHz sine at -23 dBFS is -23 LUFS by the standard's own calibration.
    const auto amplitude = std::pow (10.0, -23.0 / 20.0);
    const auto signal = sine (static_cast<int> (31 * rate), 1000.0, amplitude);
    const auto part = [&] (int from, int to) {
        return juce::AudioBuffer<float> (const_cast<float* const*> (signal.getArrayOfReadPointers()), 2, from, to - from);
    };
    const auto step = [&] (double fromSeconds, double toSeconds) {
        const auto from = static_cast<int> (fromSeconds * rate), to = static_cast<int> (toSeconds * rate);
        const auto audio = part (from, to);
        return feed (analyser, audio, audio, 0, rate, from);
    };

    auto snapshot = step (0.0, 0.39);
    EXPECT_EQ (snapshot->momentaryLufs, -300.0);
    EXPECT_EQ (snapshot->shortTermLufs, -300.0);
    EXPECT_TRUE (snapshot->momentaryHistory.empty());

    snapshot = step (0.39, 2.95);
    EXPECT_NEAR (snapshot->momentaryLufs, -23.0, 0.1);
    EXPECT_EQ (snapshot->shortTermLufs, -300.0);
    EXPECT_EQ (snapshot->shortTermHistory.size(), snapshot->momentaryHistory.size());
    EXPECT_FALSE (snapshot->shortTermHistory.empty()); // the mean of the blocks that exist

    snapshot = step (2.95, 20.0);
    EXPECT_NEAR (snapshot->integratedLufs, -23.0, 0.1);
    EXPECT_NEAR (snapshot->inputIntegratedLufs, -23.0, 0.1);
    EXPECT_NEAR (snapshot->shortTermLufs, -23.0, 0.1);
    EXPECT_NEAR (snapshot->samplePeakDb, -23.0, 0.01);
    EXPECT_NEAR (snapshot->truePeakDb, -23.0, 0.1);
    EXPECT_EQ (snapshot->gainHistory.size(), 1000u); // 10 s at most
    EXPECT_NEAR (snapshot->gainHistory.back(), 0.0, 1e-9);

    snapshot = step (20.0, 31.0);
    EXPECT_EQ (snapshot->momentaryHistory.size(), 300u); // 30 s at most
    EXPECT_EQ (snapshot->loudnessTimes.size(), 300u);
    EXPECT_NEAR (snapshot->loudnessTimes.front(), -29.9, 1e-9);
    EXPECT_EQ (snapshot->loudnessTimes.back(), 0.0);
    EXPECT_NEAR (snapshot->gainTimes.front(), -9.99, 1e-9);
}

TEST_F (LiveAnalyserTest, SilenceAveragesNothingAndHasNoGain)
{
    const juce::AudioBuffer<float> silence = stereo (30000, [] (int, int) { return 0.0f; });
    const auto snapshot = feed (analyser, silence, silence, 0);

    EXPECT_EQ (snapshot->averages, 0);
    EXPECT_TRUE (snapshot->frequencyHz.empty());
    ASSERT_FALSE (snapshot->gainHistory.empty());
    for (auto g : snapshot->gainHistory)
        EXPECT_TRUE (std::isnan (g));
    EXPECT_TRUE (std::isnan (snapshot->correlation));
    EXPECT_TRUE (snapshot->silent);
    EXPECT_EQ (snapshot->samplePeakDb, -300.0);
    EXPECT_EQ (snapshot->integratedLufs, -300.0);
}

TEST_F (LiveAnalyserTest, HiddenTabStoresNothingAndPublishesNothingNew)
{
    const auto first = waitForFrames (analyser, 0, rate); // the fresh start is published once
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->id, 1);
    EXPECT_EQ (first->seconds, 0.0);

    analyser.active = false;
    const auto signal = sine (20000, 440.0, 0.5, 44100.0);
    pushAll (analyser, signal, signal, 77, 44100.0);
    juce::Thread::sleep (250);
    EXPECT_EQ (analyser.getSnapshot()->id, 1);

    // Nor was the rate or latency stored: what comes next is analysed from where it stood.
    analyser.active = true;
    const auto next = feed (analyser, signal, signal, 0, rate);
    EXPECT_EQ (next->sampleRate, rate);
    EXPECT_EQ (next->seconds, 20000 / rate);
}

TEST_F (LiveAnalyserTest, ARateLatencyOrResetRequestStartsAgain)
{
    const auto loud = sine (40000, 1000.0, 0.9, 44100.0);
    auto snapshot = feed (analyser, loud, loud, 0, 44100.0);
    EXPECT_EQ (snapshot->sampleRate, 44100.0);
    EXPECT_NEAR (snapshot->samplePeakDb, 20.0 * std::log10 (0.9), 0.05);

    struct Case
    {
        double rate;
        int latency;
        bool reset;
    };
    const Case cases[] = { { 48000.0, 0, false }, { 48000.0, 64, false }, { 48000.0, 64, true } };
    for (const auto& c : cases)
    {
        analyser.resetRequested = c.reset;
        const auto quiet = sine (9600, 1000.0, 0.1, c.rate);
        snapshot = feed (analyser, quiet, quiet, c.latency, c.rate);
        EXPECT_EQ (snapshot->sampleRate, c.rate);
        EXPECT_EQ (snapshot->latencySamples, c.latency);
        EXPECT_NEAR (snapshot->seconds, 9600 / c.rate, 1e-9); // counted from the reset
        EXPECT_NEAR (snapshot->samplePeakDb, -20.0, 0.05);    // the old peak is gone
        EXPECT_LT (snapshot->truePeakDb, -19.9);
    }
}
} // namespace
