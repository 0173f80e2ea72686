#include "SectionBench.h"

#include "report/NullTestSection.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

TEST (NullTestSection, ResidualIsNamedAfterTheFile)
{
    struct Case
    {
        const char* program;
        const char* residual;
    };
    const Case cases[] = {
        { "my.song.final.flac", "my.song.final_residual.wav" },
        { "take 1 (final).wav", "take1final_residual.wav" },
        { "no extension", "noextension_residual.wav" },
        { "\xc3\xa9.wav", "_residual.wav" }, // nothing of "é" is kept
    };
    for (const auto& c : cases)
        EXPECT_EQ (residualFileName (juce::String::fromUTF8 (c.program)), c.residual) << c.program;
}

// B is A, or A delayed by 10 samples at half its level: the null finds lag and gain and leaves
// nothing but the 10 samples at the ends that have no partner.
TEST (NullTestSection, NullsBAgainstAAndWritesTheResidual)
{
    struct Case
    {
        int delay;
        float gain;
        const char* lag;
        const char* gainText; // 20 log10 2 for half the level
    };
    const Case cases[] = { { 0, 1.0f, "0", "0.000 dB" }, { 10, 0.5f, "-10", "6.021 dB" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lag);
        SectionBench bench;
        const auto a = trelka::test::stereoSine (441.0, 0.5, 44100.0, 44100);
        juce::AudioBuffer<float> b (2, a.getNumSamples());
        b.clear();
        for (int ch = 0; ch < 2; ++ch)
            b.addFrom (ch, c.delay, a, ch, 0, a.getNumSamples() - c.delay, c.gain);

        const auto console = bench.write ([&] (ReportWriter& w) { w.writeNullTest (a, b, 44100.0, "take 1 (final).wav"); });
        EXPECT_EQ (console[1], "== Null test: take 1 (final).wav");
        EXPECT_EQ (bench.headings(), juce::StringArray ({ "Null test: take 1 (final).wav" }));
        EXPECT_EQ (bench.figures(), juce::StringArray ({ "null_residual.png" }));
        EXPECT_EQ (bench.captions(), juce::StringArray ({ "Long-term spectrum of A and of the residual" }));
        EXPECT_TRUE (bench.writer.unwritten.isEmpty());

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u);
        EXPECT_EQ (tables[0].header, juce::StringArray ({ "lag samples", "gain applied to B", "residual dB re A", "residual peak dBFS" }));
        ASSERT_EQ (tables[0].rows.size(), 1u);
        EXPECT_EQ (tables[0].rows[0][0], c.lag);
        EXPECT_EQ (tables[0].rows[0][1], c.gainText);

        const auto null = bench.json ("null");
        EXPECT_EQ (trelka::test::jsonKeys (null), juce::StringArray ({ "aligned", "lag", "gainDb", "residualDb", "residualPeakDbfs", "notRun" }));
        EXPECT_TRUE (null["notRun"].isVoid());
        EXPECT_TRUE (null["aligned"].equalsWithSameType (true));
        EXPECT_TRUE (null["lag"].isInt());
        if (c.delay == 0)
            EXPECT_LT (static_cast<double> (null["residualDb"]), -100.0);

        // A 32-bit float stereo WAV at the material's rate, as long, and silent between the ends.
        auto residual = bench.scratch / "take1final_residual.wav";
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (residual.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->lengthInSamples, 44100);
        juce::AudioBuffer<float> read (2, 44100);
        ASSERT_TRUE (reader->read (&read, 0, 44100, 0, true, true));
        EXPECT_LT (read.getMagnitude (100, 43800), 1.0e-6f);
    }
}

// B's render a second after A's, with no latency reported: the section lines it up by the delays
// the response measured; without them no lag within reach lines B up, and it says so instead of
// a lag, as it does for a B that gave nothing.
TEST (NullTestSection, LinesUpByTheMeasuredDelaysOrSaysNoAlignment)
{
    constexpr int second = 44100;
    juce::AudioBuffer<float> a (2, 3 * second), late (2, 3 * second), silent (2, 3 * second);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            a.setSample (ch, i, random.nextFloat() - 0.5f);
    late.clear();
    silent.clear();
    for (int ch = 0; ch < 2; ++ch)
        late.copyFrom (ch, second, a, ch, 0, 2 * second);

    struct Case
    {
        const char* what;
        const juce::AudioBuffer<float>& b;
        int expectedLag;
        const char* lagText;
        juce::var lag;
    };
    const Case cases[] = {
        { "delays measured", late, -second, "-44100", -second },
        { "delays unknown", late, 0, "no alignment", {} },
        { "nothing from B", silent, 0, "no alignment", {} },
    };
    for (const auto& c : cases)
    {
        SectionBench bench;
        bench.writer.expectedNullLag = c.expectedLag;
        bench.write ([&] (ReportWriter& w) { w.writeNullTest (a, c.b, 44100.0, "noise.wav"); });
        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u) << c.what;
        EXPECT_EQ (tables[0].rows[0][0], c.lagText) << c.what;
        EXPECT_TRUE (bench.json ("null")["lag"].equalsWithSameType (c.lag)) << c.what;
        // No gain without an alignment: the gain of a lag that lines nothing up is no figure.
        const auto aligned = ! c.lag.isVoid();
        EXPECT_TRUE (bench.json ("null")["aligned"].equalsWithSameType (aligned)) << c.what;
        EXPECT_EQ (bench.json ("null")["gainDb"].isVoid(), ! aligned) << c.what;
        if (! aligned)
            EXPECT_EQ (tables[0].rows[0][1], "n/a") << c.what;
    }
}

// A residual that cannot be written is logged and noted, so that it becomes the report's
// error; the rest of the section is still written.
TEST (NullTestSection, AResidualThatCannotBeWrittenIsTold)
{
    SectionBench bench;
    const auto residual = bench.scratch / "take1_residual.wav";
    ASSERT_TRUE (residual.createDirectory());
    const auto a = trelka::test::stereoSine (441.0, 0.5, 44100.0, 4410);

    const auto console = bench.write ([&] (ReportWriter& w) { w.writeNullTest (a, a, 44100.0, "take1.wav"); });
    EXPECT_EQ (console[2], "  ! could not write " + residual.getFullPathName());
    ASSERT_EQ (bench.writer.unwritten.size(), 1);
    EXPECT_EQ (bench.writer.unwritten[0], residual);
    EXPECT_TRUE (residual.isDirectory());
    EXPECT_EQ (bench.pngs(), juce::StringArray ({ "null_residual.png" }));
    EXPECT_EQ (bench.tables().size(), 1u);
    EXPECT_TRUE (bench.json ("null").isObject());
}

// Material shorter than the null's window, or a render holding a NaN or an infinity, is not
// nulled: the section says why, writes no residual and no chart (which is no failure), and gives
// no lag, gain or residual for it; results.json carries the reason.
TEST (NullTestSection, MaterialTooShortToNullIsToldAsNotRun)
{
    struct Case
    {
        int samples;
        int badRender; // -1 none, 0 A, 1 B
        int channel, at;
        float value;
        const char* told;
    };
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 1, -1, 0, 0, 0.0f, "Too short for a null test: 1 sample, at least 1024." },
        { 1000, -1, 0, 0, 0.0f, "Too short for a null test: 1000 samples, at least 1024." },
        { 1023, -1, 0, 0, 0.0f, "Too short for a null test: 1023 samples, at least 1024." }, // one short of the window
        // 44100 / 44100 = 1 s; 88200: 2 s
        { 132300, 0, 0, 44100, nan, "No null test: A's render holds a NaN in the left channel at sample 44100 (1.000 s)." },
        { 132300, 1, 1, 88200, inf, "No null test: B's render holds an infinity in the right channel at sample 88200 (2.000 s)." },
        { 132300, 1, 0, 0, -inf, "No null test: B's render holds a negative infinity in the left channel at sample 0 (0.000 s)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.told);
        SectionBench bench;
        const auto a = trelka::test::stereoSine (441.0, 0.5, 44100.0, c.samples);
        auto renders = std::array { a, a };
        if (c.badRender >= 0)
            renders[(size_t) c.badRender].setSample (c.channel, c.at, c.value);
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeNullTest (renders[0], renders[1], 44100.0, "click.wav"); });

        EXPECT_TRUE (console.contains ("  " + juce::String (c.told)));
        EXPECT_EQ (bench.paragraphs(), juce::StringArray ({ c.told }));
        EXPECT_FALSE ((bench.scratch / "click_residual.wav").exists());
        EXPECT_TRUE (bench.pngs().isEmpty());
        EXPECT_TRUE (bench.writer.unwritten.isEmpty());
        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u);
        EXPECT_EQ (tables[0].rows[0], juce::StringArray ({ "n/a", "n/a", "n/a", "n/a" }));
        const auto null = bench.json ("null");
        EXPECT_TRUE (null["aligned"].equalsWithSameType (false));
        for (const auto* key : { "lag", "gainDb", "residualDb", "residualPeakDbfs" })
            EXPECT_TRUE (null[key].isVoid()) << key;
        const juce::String told (c.told);
        EXPECT_EQ (null["notRun"].toString(), told.substring (0, 1).toLowerCase() + told.substring (1).dropLastCharacters (1));
    }
}
} // namespace
