/*
 * Checks the files that ReportWriter puts into a report folder, and the subtitle for its charts.
 * The folder and page are set on the writer first; each chart call then writes a PNG into the
 * folder and links it on the page, while wavFile only writes audio. A failed write does not stop
 * the report: it is printed, and the file is added to unwritten, so a caller can look there at the
 * end.
 */
#include "engine/AudioFile.h"
#include "engine/IdentityDevice.h"
#include "report/ReportWriter.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

// A file that is missing or is no image gives an empty image of width 0, so the size checks below
// fail for it too.
juce::Image loadPng (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file);
}

TEST (ReportWriter, SubtitleNamesThePlugInsAndTheRate)
{
    ReportWriter writer;
    writer.nameA = "Gain";
    writer.nameB = "Gain 2";
    // The three rates show the rounding to one decimal in kHz: 44100 reads 44.1, and 48000 keeps
    // its zero as 48.0.
    const trelka::IdentityDevice at48k (48000.0, 512), at44k (44100.0, 512), at96k (96000.0, 64);

    EXPECT_EQ (writer.subtitle (at48k, &at48k), "A: Gain   |   B: Gain 2   |   48.0 kHz");
    EXPECT_EQ (writer.subtitle (at44k, nullptr), "A: Gain   |   44.1 kHz"); // nameB unread without B
    EXPECT_EQ (writer.subtitle (at96k, &at44k), "A: Gain   |   B: Gain 2   |   96.0 kHz"); // A's rate
}

TEST (ReportWriter, ChartsGoBesideThePageAtReportSize)
{
    const trelka::test::ScratchFolder scratch;
    HtmlPage page ("t");
    ReportWriter writer;
    writer.folder = scratch.get();
    // The writer holds only a pointer, so the page has to live as long as the writer uses it.
    writer.page = &page;

    PlotSpec line;
    line.addSeries ("A", { 20.0, 20000.0 }, { 0.0, 0.0 }, juce::Colours::orange);
    SpectrogramSpec spectrogram;
    // A single frame of two levels is enough for an image of full size.
    spectrogram.frames = { { -100.0f, -10.0f } };

    testing::internal::CaptureStdout();
    writer.lineChart (line, "response_magnitude", "Magnitude");
    writer.spectrogramChart (spectrogram, "program_spectrogram_A", "Output spectrogram (A)");
    // Charts that were written leave no line on the console; only failures do.
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");

    for (const auto* name : { "response_magnitude.png", "program_spectrogram_A.png" })
    {
        const auto image = loadPng (scratch / name);
        EXPECT_EQ (image.getWidth(), 1400) << name;
        EXPECT_EQ (image.getHeight(), 780) << name;
    }
    EXPECT_TRUE (page.body.contains ("<img src=\"response_magnitude.png\" alt=\"Magnitude\">"));
    EXPECT_TRUE (page.body.contains ("<img src=\"program_spectrogram_A.png\" alt=\"Output spectrogram (A)\">"));
    EXPECT_TRUE (writer.unwritten.isEmpty());
    // Only the charts: the temporary files they went through are gone.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 2);
}

// Each file the report cannot write is logged and remembered; the page still links a chart,
// so the reader sees which one is missing.
TEST (ReportWriter, FilesThatCannotBeWrittenAreLoggedAndNoted)
{
    const trelka::test::ScratchFolder scratch;
    // A folder under each target's name blocks the file, which fails the write without any change
    // to permissions.
    for (const auto* name : { "response_phase.png", "spectrogram.png", "residual.wav" })
        ASSERT_TRUE ((scratch / name).createDirectory()) << name;

    HtmlPage page ("t");
    ReportWriter writer;
    writer.folder = scratch.get();
    writer.page = &page;
    juce::AudioBuffer<float> audio (2, 480);
    // A new AudioBuffer holds whatever was in memory, so it is cleared before use.
    audio.clear();

    testing::internal::CaptureStdout();
    // An empty spec is enough, as the test is about the file and not the picture.
    writer.lineChart ({}, "response_phase", "Phase");
    writer.spectrogramChart ({}, "spectrogram", "Spectrogram");
    writer.wavFile ("residual.wav", audio, 48000.0);
    const auto out = testing::internal::GetCapturedStdout();

    const auto path = [&scratch] (const char* name) { return (scratch / name).getFullPathName(); };
    // One line for each failure, in the order of the calls, with the full path. Later files are
    // still tried after the first one fails.
    EXPECT_EQ (out, "  ! could not write " + path ("response_phase.png") + "\n"
                  + "  ! could not write " + path ("spectrogram.png") + "\n"
                  + "  ! could not write " + path ("residual.wav") + "\n");
    ASSERT_EQ (writer.unwritten.size(), 3);
    EXPECT_EQ (writer.unwritten[0], scratch / "response_phase.png");
    EXPECT_EQ (writer.unwritten[2], scratch / "residual.wav");
    EXPECT_TRUE (page.body.contains ("<img src=\"response_phase.png\""));
    EXPECT_TRUE (page.body.contains ("<img src=\"spectrogram.png\""));
    // The folders in the way must still be there after the failed writes.
    for (const auto* name : { "response_phase.png", "spectrogram.png", "residual.wav" })
        EXPECT_TRUE ((scratch / name).isDirectory()) << name;
}

TEST (ReportWriter, WritesAudioAsAWavFile)
{
    const trelka::test::ScratchFolder scratch;
    ReportWriter writer;
    writer.folder = scratch.get();
    juce::AudioBuffer<float> audio (2, 4800);
    // The channels get opposite signs, so swapped or mixed channels would show when the file is
    // read back. 0.25 is exact in binary, and the samples are compared without a tolerance.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.25f * (c == 0 ? 1.0f : -1.0f));

    // An older file under the same name must be replaced whole; appending to it or keeping it
    // would make the read or the sample count fail.
    ASSERT_TRUE ((scratch / "take1_residual.wav").replaceWithText ("an older file"));
    writer.wavFile ("take1_residual.wav", audio, 44100.0);

    juce::AudioBuffer<float> read;
    double rate = 0.0;
    juce::String error;
    ASSERT_TRUE (trelka::readAudioFile (scratch / "take1_residual.wav", read, rate, error)) << error;
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (read.getNumSamples(), 4800);
    EXPECT_EQ (read.getSample (0, 100), 0.25f);
    // The last sample of the second channel, so the audio is complete to its end.
    EXPECT_EQ (read.getSample (1, 4799), -0.25f);
    EXPECT_TRUE (writer.unwritten.isEmpty());
    // One file in all: the new audio took the old file's place, and no temporary file is left
    // beside it.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
} // namespace
