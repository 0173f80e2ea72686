/*
 * Checks the overload of readAudioFile that takes a limit in seconds, by writing a short known
 * file and reading it back under different limits. A second test checks that a failed read sets
 * the error text and nothing else.
 */
#include "engine/AudioFile.h"
#include "tests/TemporaryTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Reading only a file's start: what is kept, and whether the file went on.
TEST (AudioFileStart, KeepsWholeFramesWithinTheLimit)
{
    const trelka::test::TemporaryTree folder;
    const auto file = folder / "three-seconds.wav";
    juce::AudioBuffer<float> audio (2, 3 * 8000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // Dividing by 32768 is exact in float, and the largest value, 23999 / 32768, stays below
        // full scale. Every frame differs, so a shifted read shows, and the opposite sign reveals
        // swapped channels.
        audio.setSample (0, i, static_cast<float> (i) / 32768.0f);
        audio.setSample (1, i, -static_cast<float> (i) / 32768.0f);
    }
    ASSERT_TRUE (trelka::writeWavFile (file, audio, 8000.0));

    struct Case
    {
        double seconds;
        int frames;
        bool truncated;
    };
    // A partial frame is dropped: 2.99999 s * 8000 = 23999.92 gives 23999 frames, truncated by
    // one. A limit equal to the length is not a truncation, and a limit of zero still succeeds
    // with no frames.
    const Case cases[] = {
        { 2.0, 16000, true },
        { 2.99999, 23999, true },
        { 3.0, 24000, false },
        { 60.0, 24000, false },
        { std::numeric_limits<double>::infinity(), 24000, false },
        { 0.0, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        juce::AudioBuffer<float> out;
        double rate = 0.0;
        // Starts as the opposite of the expected value, so the check passes only if the call sets
        // it.
        bool truncated = ! c.truncated;
        juce::String error;
        ASSERT_TRUE (trelka::readAudioFile (file, c.seconds, out, rate, truncated, error)) << error;
        EXPECT_EQ (rate, 8000.0);
        EXPECT_EQ (truncated, c.truncated);
        ASSERT_EQ (out.getNumChannels(), 2);
        ASSERT_EQ (out.getNumSamples(), c.frames);
        for (int i = 0; i < c.frames; ++i)
        {
            ASSERT_EQ (out.getSample (0, i), audio.getSample (0, i));
            ASSERT_EQ (out.getSample (1, i), audio.getSample (1, i));
        }
    }
}

TEST (AudioFileStart, AnUnreadableFileLeavesEverythingAlone)
{
    const trelka::test::TemporaryTree folder { { "text.wav", "no audio" } };
    // These starting values are ones the read must leave in place when it fails.
    juce::AudioBuffer<float> out (2, 5);
    double rate = 123.0;
    bool truncated = true;
    juce::String error;
    EXPECT_FALSE (trelka::readAudioFile (folder / "text.wav", 60.0, out, rate, truncated, error));
    EXPECT_EQ (error, "cannot read " + (folder / "text.wav").getFullPathName() + " (WAV, AIFF, FLAC, Ogg or MP3)");
    EXPECT_EQ (out.getNumSamples(), 5);
    EXPECT_EQ (rate, 123.0);
    EXPECT_TRUE (truncated);
}
} // namespace
