/*
 * Checks the program-material part of the report from both ends. The first three tests build a
 * known signal, pass it with one or two altered copies through ReportWriter::writeProgram on a
 * SectionBench, and read back what reached the console, the PNG list, the JSON and the page. The
 * last two skip the writer and hand small, hand-filled analyses to the functions that build
 * charts, tables and JSON. Because the inputs are synthetic, the expected figures can be worked
 * out by hand. Each bench case gets its own SectionBench, so no output carries over from one case
 * to the next.
 */
#include "SectionBench.h"

#include "report/ProgramSection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

// Two seconds of a low tone with noise, louder on the left.
juce::AudioBuffer<float> programMaterial (double sampleRate)
{
    // At 48 kHz this gives 96000 samples. The NaN and infinity cases below count on that length
    // when they write to sample 95999, the last one.
    auto audio = trelka::test::stereoSine (220.0, 0.3, sampleRate, static_cast<int> (2.0 * sampleRate));
    // The fixed seed makes the noise the same on every run, so the expected figures stay
    // repeatable.
    juce::Random random (23);
    // nextFloat lies between 0 and 1, so the noise stays within 0.025 of zero. Channel 1 draws
    // after channel 0 has finished, so the two channels get different noise.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.addSample (c, i, 0.05f * (random.nextFloat() - 0.5f));
    return audio;
}

// Applies the gain to a copy, because applyGain works in place and the callers still need the
// unscaled material as the input.
juce::AudioBuffer<float> scaled (const juce::AudioBuffer<float>& audio, float gain)
{
    juce::AudioBuffer<float> copy (audio);
    copy.applyGain (gain);
    return copy;
}

TEST (ProgramSection, SpectraSpectrogramsAndTables)
{
    struct Case
    {
        double rate;
        bool withB, withPage;
        // In alphabetical order, with capitals before small letters, which is not the order the
        // figures take on the page.
        juce::StringArray pngs;
        size_t bands;
    };
    const Case cases[] = {
        { 48000.0, true, true,
          { "program_difference.png", "program_ltas.png", "program_spectrogram_A.png", "program_spectrogram_B.png", "program_spectrogram_input.png" }, 12 },
        { 48000.0, false, true, { "program_difference.png", "program_ltas.png", "program_spectrogram_A.png", "program_spectrogram_input.png" }, 12 },
        { 44100.0, false, false, { "program_difference.png", "program_ltas.png", "program_spectrogram_A.png", "program_spectrogram_input.png" }, 12 },
        // The band from 16 kHz starts at half the rate.
        { 32000.0, true, true,
          { "program_difference.png", "program_ltas.png", "program_spectrogram_A.png", "program_spectrogram_B.png", "program_spectrogram_input.png" }, 11 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.withB ? " with B" : "") + (c.withPage ? " with a page" : ""));
        SectionBench bench (c.withPage);
        const auto dry = programMaterial (c.rate);
        // Factors of 0.5 and 2 move each level by about -6.02 and +6.02 dB, whatever the spectrum
        // of the material.
        const auto outputA = scaled (dry, 0.5f), outputB = scaled (dry, 2.0f);
        const auto console = bench.write ([&] (ReportWriter& w)
        {
            w.writeProgram (dry, c.rate, outputA, c.withB ? &outputB : nullptr, "take1.wav");
        });

        EXPECT_EQ (console[1], "== Program material: take1.wav");
        EXPECT_EQ (bench.pngs(), c.pngs);
        const auto program = bench.json ("program");
        // The key "B" is there even without a B and then holds null. No ProgramAudio is passed
        // here, so these three are all the keys; the next test passes one and also finds the rates
        // and channels.
        EXPECT_EQ (trelka::test::jsonKeys (program), juce::StringArray ({ "file", "A", "B" }));
        EXPECT_EQ (program["file"].toString(), "take1.wav");
        EXPECT_EQ (program["B"].isVoid(), ! c.withB);
        EXPECT_EQ (trelka::test::jsonKeys (program["A"]),
                   juce::StringArray ({ "seconds", "framesVoiced", "framesSibilant", "framesOther", "framesSilent", "loudnessIn", "loudnessOut",
                                        "freq", "diffAll", "diffVoiced", "diffSibilant", "bands", "nonFinite" }));
        EXPECT_TRUE (program["A"]["nonFinite"].isVoid());
        EXPECT_EQ (program["A"]["bands"].size(), static_cast<int> (c.bands));
        EXPECT_NEAR (static_cast<double> (program["A"]["seconds"]), 2.0, 1e-3);
        // A halves the material: 20 log10 0.5 in every band.
        EXPECT_NEAR (static_cast<double> (program["A"]["bands"][3]["all"]), -6.02, 0.01);
        EXPECT_EQ (trelka::test::jsonKeys (program["A"]["bands"][0]),
                   juce::StringArray ({ "lo", "hi", "all", "voiced", "sibilant", "sideToMidIn", "sideToMidOut" }));
        EXPECT_EQ (trelka::test::jsonKeys (program["A"]["loudnessIn"]),
                   juce::StringArray ({ "integratedLufs", "shortTermMaxLufs", "samplePeakDbfs", "truePeakDbtp", "rmsDbfs", "crestDb", "correlation" }));

        // Both tables reach the console, with or without a page: header and rows each.
        const auto loudnessRows = c.withB ? 3 : 2;
        // Two lines up to the heading, then a header and rows for each table. With B at 48 kHz
        // that is 2 + 1 + 3 + 1 + 12 = 19 lines, and at 32 kHz, with one band fewer, 18.
        EXPECT_EQ (console.size(), 2 + 1 + loudnessRows + 1 + static_cast<int> (c.bands));

        // Without a page, the console, the PNGs and the JSON checked above must still be complete;
        // only the page body stays empty, so the page checks are skipped.
        if (! c.withPage)
        {
            EXPECT_TRUE (bench.page.body.isEmpty());
            continue;
        }
        EXPECT_EQ (bench.headings(), juce::StringArray ({ "Program material: take1.wav" }));
        // An ASSERT, since the next lines index the paragraph. A failure leaves the whole test, so
        // the remaining cases do not run either.
        ASSERT_EQ (bench.paragraphs().size(), 1);
        EXPECT_TRUE (bench.paragraphs()[0].startsWith ("Frames: ")) << bench.paragraphs()[0];
        EXPECT_TRUE (bench.paragraphs()[0].endsWith (" silent (input, 43 ms frames; sibilant when 4-16 kHz is within 3 dB of 150-1500 Hz, "
                                                     "voiced when it is 15 dB under)."));
        auto figures = bench.figures();
        // The page shows the spectrum before the difference and the input before A. B's
        // spectrogram is covered only by the count below, which asks for as many figures as PNGs.
        EXPECT_EQ (figures[0], "program_ltas.png");
        EXPECT_EQ (figures[1], "program_difference.png");
        EXPECT_EQ (figures[2], "program_spectrogram_input.png");
        EXPECT_EQ (figures[3], "program_spectrogram_A.png");
        EXPECT_EQ (figures.size(), c.pngs.size());

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 2u);
        EXPECT_EQ (tables[0].header, juce::StringArray ({ "", "LUFS int", "LUFS short max", "peak dBFS", "true peak dBTP", "RMS dBFS", "crest dB", "L/R corr" }));
        ASSERT_EQ (tables[0].rows.size(), static_cast<size_t> (loudnessRows));
        EXPECT_EQ (tables[0].rows[0][0], "input");
        EXPECT_EQ (tables[0].rows[1][0], "A");
        // Six columns for A alone, nine with B. The two side-to-mid columns are not repeated for
        // B.
        auto bandHeader = juce::StringArray ({ "band Hz", "A all dB", "A voiced dB", "A sibilant dB", "S/M in dB", "S/M A dB" });
        if (c.withB)
            bandHeader.addArray ({ "B all dB", "B voiced dB", "B sibilant dB" });
        EXPECT_EQ (tables[1].header, bandHeader);
        ASSERT_EQ (tables[1].rows.size(), c.bands);
        EXPECT_EQ (tables[1].rows[0][0], "20-60");
        // At 32 kHz half the rate is 16 kHz, where the twelfth band would begin, so the eleventh,
        // 12k-16k, is the last.
        EXPECT_EQ (tables[1].rows.back()[0], c.bands == 12 ? "16k-20k" : "12k-16k");
        for (const auto& row : tables[1].rows)
            EXPECT_EQ (row.size(), bandHeader.size());
    }
}

// The figures are of the material as the bench played it: what was done to the file is said
// before them, on the page and the console, and the file's own rate and channels are kept.
TEST (ProgramSection, SaysHowTheFileWasPlayed)
{
    struct Case
    {
        double fileRate;
        int channels;
        bool truncated;
        const char* said;
        // Two seconds at the 48 kHz played. Only the case that falls one sample short of a
        // 4096-sample frame overrides it.
        int samples = 96000;
    };
    // The remarks keep a fixed order: conversion, mono, first minute, then the sentence on the
    // resampler. Conversion is mentioned only where the file's rate differs from the 48 kHz
    // played.
    const Case cases[] = {
        { 48000.0, 2, false, "take1.wav: 48 kHz, 2 channels." },
        { 48000.0, 2, false, "take1.wav: 48 kHz, 2 channels; 4095 samples, shorter than one analysis frame of 4096: no spectrum.", 4095 },
        { 44100.0, 2, false,
          "take1.wav: 44.1 kHz, 2 channels; converted from 44.1 kHz to 48 kHz. The rate was converted by libsoxr's "
          "band-limited, linear-phase resampler at its high-quality setting." },
        { 96000.0, 1, true,
          "take1.wav: 96 kHz, 1 channel; converted from 96 kHz to 48 kHz; mono, played on both channels; its first minute. "
          "The rate was converted by libsoxr's band-limited, linear-phase resampler at its high-quality setting." },
        { 48000.0, 1, false, "take1.wav: 48 kHz, 1 channel; mono, played on both channels." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.said);
        ProgramAudio source;
        // Only the file's name appears in the expected text, not its folder.
        source.file = juce::File ("/music/take1.wav");
        source.fileSampleRate = c.fileRate;
        source.sampleRate = 48000.0;
        source.fileChannels = c.channels;
        source.truncated = c.truncated;
        // Two channels even in the mono cases, so "1 channel" has to come from fileChannels. The
        // remark on 4095 samples has to come from this buffer's length, as the material passed
        // below always has 96000.
        source.audio.setSize (2, c.samples);

        SectionBench bench;
        const auto dry = programMaterial (48000.0);
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeProgram (dry, 48000.0, dry, nullptr, "take1.wav", &source); });
        EXPECT_EQ (console[2], "  " + juce::String (c.said));
        // One paragraph more than in the first test, which passes no source. The account of the
        // file must come first.
        ASSERT_EQ (bench.paragraphs().size(), 2);
        EXPECT_EQ (bench.paragraphs()[0], c.said);
        const auto program = bench.json ("program");
        EXPECT_EQ (static_cast<double> (program["sampleRate"]), 48000.0);
        EXPECT_EQ (static_cast<double> (program["fileSampleRate"]), c.fileRate);
        EXPECT_EQ (static_cast<int> (program["fileChannels"]), c.channels);
    }
}

// A render that holds a NaN or an infinity has no figure: the page and the console say which and
// where, its loudness cells read n/a, and results.json carries the reason. The other render's
// figures stand.
TEST (ProgramSection, ARenderHoldingNaNOrInfinityIsNamedAndHasNoFigure)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int render; // 0 A, 1 B
        int channel, at;
        float value;
        const char* said;
    };
    // 48000 / 48000 = 1 s; 72000: 1.5 s
    const Case cases[] = {
        { 0, 0, 48000, nan, "A: the output holds a NaN in the left channel at sample 48000 (1.000 s); no figure is taken from it." },
        { 1, 1, 72000, inf, "B: the output holds an infinity in the right channel at sample 72000 (1.500 s); no figure is taken from it." },
        { 1, 0, 95999, -inf, "B: the output holds a negative infinity in the left channel at sample 95999 (2.000 s); no figure is taken from it." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.said);
        const auto dry = programMaterial (48000.0);
        auto renders = std::array { scaled (dry, 0.5f), scaled (dry, 2.0f) };
        // Set after scaling, on the render's own copy, so the input stays finite and only the
        // output is at fault.
        renders[(size_t) c.render].setSample (c.channel, c.at, c.value);
        SectionBench bench;
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeProgram (dry, 48000.0, renders[0], &renders[1], "take1.wav"); });

        EXPECT_TRUE (console.contains ("  " + juce::String (c.said)));
        EXPECT_TRUE (bench.paragraphs().contains (c.said)) << bench.paragraphs().joinIntoString (" | ");
        const auto loudness = bench.tables()[0];
        ASSERT_EQ (loudness.rows.size(), 3u);
        // The input's row is read with A's render.
        for (size_t row = 0; row < 3; ++row)
        {
            // With A bad, rows 0 (input) and 1 (A) are unmeasured and B's row stands. With B bad,
            // only row 2 is, since the input was read with A.
            const auto unmeasured = row == 0 ? c.render == 0 : row == (size_t) c.render + 1;
            // Compares both ways: a bad row must read n/a, and a row that was measured must not.
            EXPECT_EQ (loudness.rows[row][1] == "n/a", unmeasured) << loudness.rows[row][0];
            if (unmeasured)
                for (int cell = 2; cell < loudness.rows[row].size(); ++cell)
                    EXPECT_EQ (loudness.rows[row][cell], "n/a") << loudness.rows[row][0] << " " << loudness.header[cell];
        }

        const auto program = bench.json ("program");
        const auto bad = program[c.render == 0 ? "A" : "B"];
        const auto good = program[c.render == 0 ? "B" : "A"];
        // The JSON reason is the page's sentence without the leading "A: " or "B: " and without
        // the closing clause, for example "the output holds a NaN in the left channel at sample
        // 48000 (1.000 s)".
        EXPECT_EQ (bad["nonFinite"].toString() + "; no figure is taken from it.", juce::String (c.said).fromFirstOccurrenceOf (": ", false, false));
        EXPECT_TRUE (bad["loudnessOut"].isVoid());
        // Each render's entry has its own loudnessIn, and the bad one's is null although the input
        // itself is finite.
        EXPECT_TRUE (bad["loudnessIn"].isVoid());
        EXPECT_EQ (bad["freq"].size(), 0);
        EXPECT_TRUE (good["nonFinite"].isVoid());
        EXPECT_GT (good["freq"].size(), 0);
    }
}

TEST (ProgramSection, ChartsAndTablesOfBOnlyWithB)
{
    trelka::ProgramAnalysis a, b;
    a.freq = { 20.0, 1000.0, 19000.0 };
    a.seconds = 10.0;
    // The values follow the JSON's order: lo, hi, all, voiced, sibilant, then side-to-mid in and
    // out. A NaN stands for a band without energy, and b lacks the second band altogether.
    a.bands = { { 20, 60, -1.0, -2.0, -3.0, -20.0, -21.0 }, { 60, 150, std::nan (""), -2.0, -3.0, -20.0, -21.0 } };
    b.bands = { { 20, 60, 1.0, 2.0, 3.0, -20.0, -21.0 } };

    EXPECT_EQ (programSubtitle ("Gain", nullptr, "take1.wav"), "A: Gain   |   take1.wav");
    const juce::String nameB ("Gain 2");
    EXPECT_EQ (programSubtitle ("Gain", &nameB, "take1.wav"), "A: Gain   |   B: Gain 2   |   take1.wav");

    struct Case
    {
        const trelka::ProgramAnalysis* b;
        juce::StringArray spectrum, difference;
    };
    const Case cases[] = {
        { nullptr, { "input", "A" }, { "A all frames", "A voiced frames", "A sibilant frames" } },
        { &b, { "input", "A", "B" }, { "A all frames", "A voiced frames", "A sibilant frames", "B all frames", "B voiced frames", "B sibilant frames" } },
    };
    for (const auto& c : cases)
    {
        const auto charts = programCharts (a, c.b, "S");
        ASSERT_EQ (charts.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            juce::StringArray names;
            for (const auto& series : charts[i].spec.series)
                names.add (series.name);
            EXPECT_EQ (names, i == 0 ? c.spectrum : c.difference);
            EXPECT_EQ (charts[i].spec.xMin, 20.0);
            EXPECT_EQ (charts[i].spec.xMax, 19000.0); // A's last frequency
            EXPECT_EQ (charts[i].spec.subtitle, "S");
        }
        EXPECT_EQ (charts[0].spec.title, "Long-term spectrum (mid)");
        EXPECT_EQ (charts[1].spec.title, "What the plug-in changes: output minus input");
    }
    // An empty analysis has no last frequency to end the axis at, so it falls back to 20 kHz.
    EXPECT_EQ (programCharts ({}, nullptr, "S")[0].spec.xMax, 20000.0);

    // B's band cells only where B has that band; a band without energy is "n/a" and null.
    const auto tables = programTables (a, &b);
    ASSERT_EQ (tables[1].rows.size(), 2u);
    // Level changes are written to two decimals, side-to-mid ratios to one.
    EXPECT_EQ (tables[1].rows[0], juce::StringArray ({ "20-60", "-1.00", "-2.00", "-3.00", "-20.0", "-21.0", "1.00", "2.00", "3.00" }));
    // Six cells, not nine: where B lacks the band its cells are left off, not filled with n/a.
    EXPECT_EQ (tables[1].rows[1], juce::StringArray ({ "60-150", "n/a", "-2.00", "-3.00", "-20.0", "-21.0" }));
    EXPECT_TRUE (programToJson (a)["bands"][1]["all"].isVoid());
    EXPECT_EQ (static_cast<double> (programToJson (a)["bands"][1]["hi"]), 150.0);

    const auto spectrogram = programSpectrogramSpec ("output A", { { -100.0f } }, 10.0, 48000.0, "S");
    EXPECT_EQ (spectrogram.title, "Spectrogram, output A");
    EXPECT_EQ (spectrogram.xEnd, 10.0);
    // Half of the 48 kHz passed in.
    EXPECT_EQ (spectrogram.yHigh, 24000.0);
    EXPECT_EQ (spectrogram.floorDb, -140.0f);
    EXPECT_EQ (spectrogram.topDb, -10.0f);
}

// Unmeasured loudness reads "n/a" in the table and stays -300 in the JSON.
TEST (ProgramSection, LoudnessOfNothing)
{
    // A default-constructed Loudness stands for a measurement that found nothing.
    const trelka::Loudness none;
    const auto rows = loudnessTableRow ("input", none);
    ASSERT_EQ (rows.size(), 1u);
    // No crest of the floor against itself, no correlation of silence: the table says n/a, the
    // crest in results.json is the no-level mark.
    EXPECT_EQ (rows[0], juce::StringArray ({ "input", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a" }));
    const auto json = loudnessToJson (none);
    EXPECT_EQ (static_cast<double> (json["integratedLufs"]), -300.0);
    EXPECT_EQ (static_cast<double> (json["crestDb"]), -300.0);
    // The correlation keeps its default of 1 in the JSON, so there it is the -300 levels that show
    // nothing was measured.
    EXPECT_EQ (static_cast<double> (json["correlation"]), 1.0);
}
} // namespace
