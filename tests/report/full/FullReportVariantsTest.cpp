#include "FinishedReport.h"
#include "tests/report/reporter/PageChecks.h"

#include "engine/AudioFile.h"
#include "report/ChartColours.h"
#include "report/ReportFolder.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <ctime>
#include <numbers>

// The same whole report without slot B, with program material, and at 44.1 kHz.
namespace
{
using trelka::test::FinishedReport;
using trelka::test::jsonKeys;
using trelka::test::jsonNumbers;

// Every "B" anywhere in the document, by its path.
void findB (const juce::var& value, const juce::String& path, juce::StringArray& paths, juce::Array<juce::var>& values)
{
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            const auto child = path + "/" + property.name.toString();
            if (property.name.toString() == "B")
            {
                paths.add (child);
                values.add (property.value);
            }
            findB (property.value, child, paths, values);
        }
    }
    else if (const auto* array = value.getArray())
    {
        for (int i = 0; i < array->size(); ++i)
            findB ((*array)[i], path + "/" + juce::String (i), paths, values);
    }
}

class FullReportWithoutB : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        made = std::make_unique<FinishedReport> ("builtin:gain:-6", "", 48000.0);
        made->printFigures ("48 kHz, A only, no program");
    }
    static void TearDownTestSuite() { made.reset(); }
    void SetUp() override
    {
        ASSERT_NE (made->report, nullptr);
        ASSERT_EQ (made->report->error, "");
    }
    static inline std::unique_ptr<FinishedReport> made;
};

TEST_F (FullReportWithoutB, HasNoSpectrogramOfB)
{
    const auto names = made->pngNames();
    EXPECT_EQ (names.size(), 24);
    EXPECT_FALSE (names.contains ("alias_spectrogram_B.png"));
    EXPECT_TRUE (names.contains ("alias_spectrogram_A.png"));
    EXPECT_TRUE (made->page().contains ("<title>Corvane Trelka - report - Reference Gain</title>"));

    int exitCode = -1;
    const auto tidy = trelka::test::tidyPage (made->report->page, exitCode);
    EXPECT_EQ (exitCode, 0) << tidy;
}

// Each "B" of every section is null, never "undefined", and there are as many as sections
// measure B.
TEST_F (FullReportWithoutB, EveryBIsNull)
{
    juce::StringArray paths;
    juce::Array<juce::var> values;
    findB (made->results, {}, paths, values);
    EXPECT_EQ (paths, juce::StringArray ({ "/response/B", "/harmonics/0/B", "/harmonics/1/B", "/sine/B", "/thd/vsFrequency/B", "/thd/vsLevel/B",
                                           "/alias/B", "/imd/smpte/B", "/imd/ccif/B", "/imd/dfd/B", "/imd/multitone/B", "/dynamics/B" }));
    for (int i = 0; i < values.size(); ++i)
        EXPECT_TRUE (values[i].isVoid()) << paths[i];
    const auto text = made->folder().getChildFile ("results.json").loadFileAsString();
    EXPECT_FALSE (text.contains ("undefined"));
    EXPECT_TRUE (text.contains ("\"B\": null"));
}

TEST_F (FullReportWithoutB, ConsoleNamesALatencyOnly)
{
    EXPECT_TRUE (made->console.contains ("\n  A latency 0 reported / 0 at the peak\n"));
}

// Ten seconds of stereo material: a tone with harmonics, hiss and silence in turn, the right
// channel a little different from the left.
juce::AudioBuffer<float> tenSecondsOfMaterial (double rate)
{
    const auto length = static_cast<int> (10.0 * rate);
    juce::AudioBuffer<float> audio (2, length);
    juce::Random random (2023);
    auto previous = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        const auto part = static_cast<int> (t / 0.5) % 4;
        auto voiced = 0.0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            voiced += 0.2 / harmonic * std::sin (2.0 * std::numbers::pi * 150.0 * harmonic * t);
        const auto white = random.nextFloat() - 0.5f;
        const auto hiss = 0.4f * (white - previous); // a first difference: mostly high
        previous = white;
        const auto left = part == 0 ? voiced : part == 1 ? hiss : part == 2 ? 0.5 * voiced + hiss : 0.0;
        audio.setSample (0, i, static_cast<float> (left));
        const auto tone = part == 3 ? 0.0 : 0.05 * std::sin (2.0 * std::numbers::pi * 440.0 * t);
        audio.setSample (1, i, static_cast<float> (0.7 * left + tone));
    }
    return audio;
}

class FullReportWithProgram : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        material = std::make_unique<trelka::test::ScratchFolder> ("trelka-material");
        const auto file = material->get().getChildFile ("take 1 (final).wav");
        ASSERT_TRUE (trelka::writeWavFile (file, tenSecondsOfMaterial (48000.0), 48000.0));
        made = std::make_unique<FinishedReport> ("builtin:delay:256", "builtin:gain:0", 48000.0, file);
        made->printFigures ("48 kHz, A and B, 10 s of program material");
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
    static inline std::unique_ptr<trelka::test::ScratchFolder> material;
    static inline std::unique_ptr<FinishedReport> made;
};

TEST_F (FullReportWithProgram, AddsTheProgramAndNullTestSections)
{
    const auto names = made->pngNames();
    EXPECT_EQ (names.size(), 31);
    for (const auto* name : { "program_ltas.png", "program_difference.png", "program_spectrogram_input.png", "program_spectrogram_A.png",
                              "program_spectrogram_B.png", "null_residual.png" })
        EXPECT_TRUE (names.contains (name)) << name;

    const auto headings = made->headings();
    ASSERT_GE (headings.size(), 3);
    EXPECT_EQ (headings[headings.size() - 3], "Program material: take 1 (final).wav");
    EXPECT_EQ (headings[headings.size() - 2], "Null test: take 1 (final).wav");
    EXPECT_EQ (headings[headings.size() - 1], "Processing load");
    EXPECT_EQ (jsonKeys (made->results),
               juce::StringArray ({ "response", "harmonics", "sine", "thd", "alias", "imd", "dynamics", "scope", "program", "null" }));
    for (const auto* status : { "Rendering take 1 (final).wav...", "Analysing take 1 (final).wav...", "Null test..." })
        EXPECT_TRUE (made->bench.statusesSeen.contains (status)) << status;

    int exitCode = -1;
    const auto tidy = trelka::test::tidyPage (made->report->page, exitCode);
    EXPECT_EQ (exitCode, 0) << tidy;
}

// The delay reports its latency, which the sweep finds at the peak.
TEST_F (FullReportWithProgram, LatencyIsReportedAndMeasured)
{
    const auto& response = made->results["response"];
    EXPECT_EQ (static_cast<int> (response["A"]["reportedLatency"]), 256);
    EXPECT_EQ (static_cast<int> (response["A"]["measuredLatency"]), 256);
    EXPECT_EQ (static_cast<int> (response["B"]["reportedLatency"]), 0);
    EXPECT_EQ (static_cast<int> (response["B"]["measuredLatency"]), 0);
    EXPECT_TRUE (made->console.contains ("\n  A latency 256 reported / 256 at the peak   B latency 0 reported / 0 at the peak\n"));
}

// Aligned by its latency, the delay changes nothing of the material; neither does a gain of 0 dB.
TEST_F (FullReportWithProgram, ProgramIsUnchangedByEither)
{
    const auto& program = made->results["program"];
    EXPECT_EQ (program["file"].toString(), "take 1 (final).wav");
    EXPECT_NEAR (static_cast<double> (program["A"]["seconds"]), 10.0, 1e-3);
    auto measured = 0;
    for (const auto value : jsonNumbers (program["A"]["diffAll"]))
        if (! std::isnan (value))
        {
            ++measured;
            EXPECT_NEAR (value, 0.0, 0.01);
        }
    EXPECT_GT (measured, 300);
    EXPECT_EQ (program["A"]["bands"].size(), 12);
    EXPECT_EQ (program["B"]["bands"].size(), 12);
    EXPECT_GT (static_cast<int> (program["A"]["framesVoiced"]), 0);
    EXPECT_GT (static_cast<int> (program["A"]["framesSibilant"]), 0);
    EXPECT_GT (static_cast<int> (program["A"]["framesSilent"]), 0);
}

TEST_F (FullReportWithProgram, NullOfTwoTransparentPlugInsLeavesNothing)
{
    const auto& null = made->results["null"];
    EXPECT_TRUE (null["lag"].isInt());
    EXPECT_EQ (static_cast<int> (null["lag"]), 0);
    EXPECT_LT (static_cast<double> (null["residualDb"]), -100.0);

    const auto residual = made->folder().getChildFile ("take1final_residual.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (residual.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, 480000);
}

class FullReportAt44k : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        made = std::make_unique<FinishedReport> ("builtin:gain:-6", "builtin:peak:1000:1:6", 44100.0);
        made->printFigures ("44.1 kHz, A and B, no program");
    }
    static void TearDownTestSuite() { made.reset(); }
    void SetUp() override
    {
        ASSERT_NE (made->report, nullptr);
        ASSERT_EQ (made->report->error, "");
    }
    static inline std::unique_ptr<FinishedReport> made;
};

// Third octaves up to 0.45 of the rate: 16 kHz is the last, played 0.213 % higher.
TEST_F (FullReportAt44k, ThdStopsAtSixteenKilohertz)
{
    EXPECT_EQ (made->pngNames().size(), 25);
    const auto x = jsonNumbers (made->results["thd"]["vsFrequency"]["A"]["x"]);
    ASSERT_EQ (x.size(), 30u);
    EXPECT_NEAR (x.back(), 16000.0 * 1.00213, 1e-6);
    EXPECT_TRUE (made->page().contains ("44.1 kHz, blocks of 512 samples"));
}

// The sine's spectrum runs to 22050 Hz: its decade lines stand where that axis puts them.
TEST_F (FullReportAt44k, SpectrumEndsAtHalfTheRate)
{
    const auto image = juce::ImageFileFormat::loadFrom (made->folder().getChildFile ("sine_997_m12.png"));
    ASSERT_TRUE (image.isValid());
    // The plot area is 1288 pixels wide from x = 84; a logarithmic axis from 10 Hz to xMax.
    const auto column = [] (double hz, double top) { return juce::roundToInt (84.0 + 1288.0 * std::log10 (hz / 10.0) / std::log10 (top / 10.0)); };
    constexpr auto y = 78; // above the legend, the curves and the grid's level lines
    for (const auto hz : { 100.0, 1000.0, 10000.0 })
    {
        EXPECT_EQ (image.getPixelAt (column (hz, 22050.0), y), trelka::plugin::chartGridColour) << hz;
        EXPECT_EQ (image.getPixelAt (column (hz, 24000.0), y), trelka::plugin::chartPanelColour) << hz << " on a 24 kHz axis";
    }
}

class ReportCancel : public testing::Test
{
};

// A new start while THD is measured ends the running report at once: nothing is published,
// the folder has no results.json and no page, and its marker names the step.
TEST_F (ReportCancel, DuringThdEndsAtOnceWithNoResults)
{
    // The process's processor time, which a busy machine does not lengthen.
    const auto processorSeconds = []
    {
        timespec now {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
    };

    trelka::test::ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    ASSERT_TRUE (bench.load (1, "builtin:peak:1000:1:6"));
    juce::String error;
    testing::internal::CaptureStdout();
    const auto workAtStart = processorSeconds();
    ASSERT_TRUE (bench.start (error)) << error;
    const auto measuring = bench.pumpUntil ([&] { return bench.reporter().getStatus() == "THD against frequency and level..."; }, 300000);
    ASSERT_TRUE (measuring);
    const auto sectionsWork = 1000.0 * (processorSeconds() - workAtStart);
    bench.pumpUntil ([] { return false; }, 200);
    ASSERT_EQ (bench.reporter().getStatus(), "THD against frequency and level...");

    // The report stops at its next look at the cancel: what it still does until then is its
    // work alone (the message thread only waits), so the process's processor time bounds it
    // however busy the machine is; the wall time follows it on an idle machine. Its margin comes
    // from the same report in the same build: a tenth of what the three sections before THD did
    // is far more than one look at the cancel costs, and well under what the THD step itself does
    // (2.9 s before it and 0.9 s for it in a release build), so a report that went on measuring
    // THD after the cancel would not pass.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    const auto workBefore = processorSeconds();
    EXPECT_FALSE (bench.reporter().start (nullptr, nullptr, bench.processor->getFormatManager(), 48000.0, 512, nullptr, bench.reports.get(), error));
    const auto work = 1000.0 * (processorSeconds() - workBefore);
    const auto took = juce::Time::getMillisecondCounterHiRes() - before;
    testing::internal::GetCapturedStdout();
    std::cout << "cancel during THD took " << took << " ms, " << work << " ms of work; the sections before THD took "
              << sectionsWork << " ms of work\n";
    EXPECT_LT (work, sectionsWork / 10.0);
    EXPECT_LT (took, 1000.0);
    EXPECT_EQ (error, "no plug-in loaded");

    EXPECT_FALSE (bench.reporter().isBusy());
    EXPECT_EQ (bench.reporter().getReport(), nullptr);
    EXPECT_EQ (bench.reporter().getStatus(), "");
    const auto folders = trelka::test::reportFolders (bench.reports.get());
    ASSERT_EQ (folders.size(), 1);
    EXPECT_FALSE (folders[0].getChildFile ("results.json").exists());
    EXPECT_FALSE (folders[0].getChildFile ("report.html").exists());
    EXPECT_EQ (trelka::plugin::incompleteMarker (folders[0]).loadFileAsString(), "cancelled during THD against frequency and level\r\n");
    // What was finished before stays: the sections before THD wrote their charts.
    EXPECT_TRUE (folders[0].getChildFile ("sine_997_m12.png").existsAsFile());
}
} // namespace
