#pragma once

#include "FinishedReport.h"
#include "tests/ScratchFolder.h"

#include "engine/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace trelka::test
{
// Four seconds of noise with a tone under it: no lag but the true one lines it up.
inline juce::AudioBuffer<float> fourSecondsOfMaterial (double sampleRate)
{
    const auto frames = static_cast<int> (4.0 * sampleRate);
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (31);
    for (int i = 0; i < frames; ++i)
    {
        const auto tone = 0.1 * std::sin (2.0 * std::numbers::pi * 220.0 * i / sampleRate);
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, static_cast<float> (tone + 0.2 * (random.nextDouble() - 0.5)));
    }
    return audio;
}

// One whole report for all the tests of a suite, made once at 48 kHz with the plug-ins its
// suite names, A and B (none when empty), and four seconds of program material when asked: a
// report takes seconds, and a suite checks many things of the same one.
template <typename Plugins, bool withMaterial = false>
class MadeOnce : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::File file;
        if (withMaterial)
        {
            material = std::make_unique<ScratchFolder> ("trelka-material");
            file = material->get().getChildFile ("noise.wav");
            ASSERT_TRUE (writeWavFile (file, fourSecondsOfMaterial (48000.0), 48000.0));
        }
        made = std::make_unique<FinishedReport> (Plugins::a, Plugins::b, 48000.0, file);
        made->printFigures (Plugins::figures);
    }
    static void TearDownTestSuite()
    {
        made.reset();
        material.reset();
    }
    void SetUp() override
    {
        ASSERT_NE (made, nullptr);
        ASSERT_NE (made->report, nullptr);
        ASSERT_EQ (made->report->error, "");
    }
    static const juce::var& results() { return made->results; }
    static inline std::unique_ptr<ScratchFolder> material;
    static inline std::unique_ptr<FinishedReport> made;
};
} // namespace trelka::test
