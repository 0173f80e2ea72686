#include "engine/AudioFile.h"
#include "processor/TrelkaProcessor.h"
#include "tests/JucePrinters.h"
#include "tests/TemporaryTree.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <thread>
#include <tuple>

// The program material as the processor reads, converts, shares, saves and restores it.
namespace
{
using trelka::plugin::TrelkaProcessor;

// A 1 kHz sine of amplitude 0.5, identical in both channels.
juce::AudioBuffer<float> sine (double seconds, double rate)
{
    juce::AudioBuffer<float> audio (2, static_cast<int> (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, static_cast<float> (0.5 * std::sin (2.0 * std::numbers::pi * 1000.0 * i / rate)));
    return audio;
}

// A 16-bit mono WAV of the sine, as a recorder would write it: a minute and a half costs 8 MB.
void writeMono16 (const juce::File& file, double seconds, double rate)
{
    const auto audio = sine (seconds, rate);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

std::unique_ptr<juce::XmlElement> saveXml (TrelkaProcessor& processor)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()));
}

void restore (TrelkaProcessor& processor, const juce::XmlElement& xml)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (xml, data);
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
}

// Runs the message loop until the loader's read is taken in (a restore or a rate change reads on
// the loader's thread).
bool waitForRead (TrelkaProcessor& processor)
{
    return trelka::test::pumpUntil ([&] { return ! processor.isLoadingProgram(); });
}

juce::String savedProgramFile (TrelkaProcessor& processor)
{
    const auto xml = saveXml (processor);
    const auto* program = xml->getChildByName ("PROGRAM");
    return program != nullptr ? program->getStringAttribute ("file") : "(none)";
}

struct ProgramMaterial : testing::Test
{
    ProgramMaterial() { processor.prepareToPlay (48000.0, 512); }

    juce::File writeFloat (const char* name, double seconds, double rate)
    {
        const auto file = folder / name;
        EXPECT_TRUE (trelka::writeWavFile (file, sine (seconds, rate), rate));
        return file;
    }

    void loadOrFail (const juce::File& file)
    {
        juce::String error;
        ASSERT_TRUE (processor.loadProgram (file, error)) << error;
    }

    trelka::test::TemporaryTree folder;
    TrelkaProcessor processor;
};

TEST_F (ProgramMaterial, ALongFileIsCutToAMinuteAndConverted)
{
    const auto file = folder / "long.wav";
    writeMono16 (file, 90.0, 44100.0);
    loadOrFail (file);

    const auto program = processor.getProgramAudio();
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->file, file);
    EXPECT_TRUE (program->truncated);
    EXPECT_EQ (program->fileSampleRate, 44100.0);
    EXPECT_EQ (program->sampleRate, 48000.0);
    EXPECT_EQ (program->id, 1);
    ASSERT_EQ (program->audio.getNumChannels(), 2);
    ASSERT_EQ (program->audio.getNumSamples(), 48000 * 60);

    // Still the sine, now at 48 kHz and at the same instants, within 16-bit quantisation and the
    // resampler's error, but for the resampler's ring where the kept minute ends; both channels
    // from the one, which is said.
    EXPECT_EQ (program->fileChannels, 1);
    EXPECT_EQ (programPlayedText (*program), "converted from 44.1 kHz to 48 kHz; mono, played on both channels");
    double worst = 0.0;
    for (int k = 1000; k < program->audio.getNumSamples() - 1000; k += 997)
    {
        const auto expected = 0.5 * std::sin (2.0 * std::numbers::pi * 1000.0 * k / 48000.0);
        worst = std::max (worst, std::abs (program->audio.getSample (0, k) - expected));
        ASSERT_EQ (program->audio.getSample (0, k), program->audio.getSample (1, k));
    }
    EXPECT_LT (worst, 2e-4);
}

TEST_F (ProgramMaterial, AFileAtTheProcessorsRateIsCopiedBitForBit)
{
    const auto file = writeFloat ("same.wav", 2.0, 48000.0);
    loadOrFail (file);
    const auto program = processor.getProgramAudio();
    ASSERT_NE (program, nullptr);
    EXPECT_FALSE (program->truncated);
    const auto written = sine (2.0, 48000.0);
    ASSERT_EQ (program->audio.getNumSamples(), written.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < written.getNumSamples(); ++i)
            ASSERT_EQ (program->audio.getSample (c, i), written.getSample (c, i)) << c << ", " << i;
}

TEST_F (ProgramMaterial, EveryReadGetsTheNextIdAndARateChangeReadsAgain)
{
    const auto file = writeFloat ("program.wav", 1.0, 44100.0);
    loadOrFail (file);
    loadOrFail (file);
    EXPECT_EQ (processor.getProgramAudio()->id, 2);

    // A device change of less than half a hertz leaves the material alone.
    processor.prepareToPlay (48000.3, 512);
    EXPECT_EQ (processor.getProgramAudio()->id, 2);

    processor.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (waitForRead (processor));
    const auto program = processor.getProgramAudio();
    EXPECT_EQ (program->id, 3);
    EXPECT_EQ (program->sampleRate, 44100.0);
    EXPECT_EQ (program->audio.getNumSamples(), 44100);
}

TEST_F (ProgramMaterial, AFailedReadKeepsTheMaterialLoadedBefore)
{
    const auto good = writeFloat ("good.wav", 1.0, 48000.0);
    loadOrFail (good);

    const auto empty = folder / "empty.wav";
    ASSERT_TRUE (trelka::writeWavFile (empty, juce::AudioBuffer<float> (2, 0), 48000.0));
    const auto text = folder / "notes.wav";
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    // A float file may hold NaN and infinity; said with where the first lies, at the file's own
    // rate (100000 / 44100 = 2.268 s), however the bench would play it.
    const auto withNonFinite = [this] (const char* name, double rate, std::initializer_list<std::tuple<int, int, float>> samples)
    {
        auto audio = sine (5.0, rate);
        for (const auto& [channel, index, value] : samples)
            audio.setSample (channel, index, value);
        const auto file = folder / name;
        EXPECT_TRUE (trelka::writeWavFile (file, audio, rate));
        return file;
    };
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const auto nanAndInf = withNonFinite ("wire_nan.wav", 48000.0, { { 0, 100000, std::numeric_limits<float>::quiet_NaN() }, { 1, 200000, inf } });
    const auto infFirst = withNonFinite ("inf.wav", 48000.0, { { 1, 200000, inf }, { 0, 200001, -inf } });
    const auto minusInf = withNonFinite ("minus.wav", 44100.0, { { 0, 100000, -inf } });

    const std::pair<juce::File, juce::String> cases[] = {
        { empty, "empty.wav is empty" },
        { nanAndInf, "wire_nan.wav holds a NaN in the left channel at sample 100000 (2.083 s)" },
        { infFirst, "inf.wav holds an infinity in the right channel at sample 200000 (4.167 s)" },
        { minusInf, "minus.wav holds a negative infinity in the left channel at sample 100000 (2.268 s)" },
        { text, "cannot read " + text.getFullPathName() + " (WAV, AIFF, FLAC, Ogg or MP3)" },
        { folder / "missing.wav", "cannot read " + (folder / "missing.wav").getFullPathName() + " (WAV, AIFF, FLAC, Ogg or MP3)" },
    };
    for (const auto& [file, message] : cases)
    {
        juce::String error;
        EXPECT_FALSE (processor.loadProgram (file, error));
        EXPECT_EQ (error, message);
        EXPECT_EQ (processor.getProgramAudio()->file, good);
        EXPECT_EQ (processor.getProgramAudio()->id, 1);
    }
}

TEST_F (ProgramMaterial, RestoringTheLoadedFileDoesNotReadItAgain)
{
    const auto file = writeFloat ("program.wav", 1.0, 48000.0);
    loadOrFail (file);
    const auto saved = saveXml (processor);
    EXPECT_EQ (savedProgramFile (processor), file.getFullPathName());

    restore (processor, *saved);
    EXPECT_EQ (processor.getProgramAudio()->id, 1);

    // A processor without material reads the file it is restored with.
    TrelkaProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    restore (fresh, *saved);
    ASSERT_TRUE (waitForRead (fresh));
    ASSERT_NE (fresh.getProgramAudio(), nullptr);
    EXPECT_EQ (fresh.getProgramAudio()->file, file);
}

TEST_F (ProgramMaterial, AVanishedFileLosesItsAudioButKeepsItsName)
{
    const auto file = writeFloat ("program.wav", 1.0, 48000.0);
    loadOrFail (file);
    const auto saved = saveXml (processor);
    ASSERT_TRUE (file.deleteFile());

    TrelkaProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    restore (fresh, *saved);
    ASSERT_TRUE (waitForRead (fresh));
    EXPECT_EQ (fresh.getProgramAudio(), nullptr);
    EXPECT_EQ (savedProgramFile (fresh), file.getFullPathName());

    // A state without PROGRAM drops the material and the file.
    restore (processor, juce::XmlElement ("TRELKA"));
    EXPECT_EQ (processor.getProgramAudio(), nullptr);
    EXPECT_EQ (savedProgramFile (processor), "(none)");
}

TEST_F (ProgramMaterial, ARestoreOffTheMessageThreadReadsWhenTheUpdateRuns)
{
    const auto file = writeFloat ("program.wav", 1.0, 48000.0);
    juce::XmlElement state ("TRELKA");
    state.createNewChildElement ("PROGRAM")->setAttribute ("file", file.getFullPathName());

    std::thread ([&] { restore (processor, state); }).join();
    EXPECT_EQ (processor.getProgramAudio(), nullptr);
    EXPECT_EQ (savedProgramFile (processor), file.getFullPathName());

    trelka::test::pumpUntil ([&] { return processor.getProgramAudio() != nullptr; });
    ASSERT_NE (processor.getProgramAudio(), nullptr);
    EXPECT_EQ (processor.getProgramAudio()->id, 1);
}

// The editor's way in: the read runs on the loader's thread and its end is told by number. A
// failed read keeps what was loaded; a request made before the last one ended is superseded.
TEST_F (ProgramMaterial, AReadOnTheLoadersThreadEndsWithItsNumberAndWhy)
{
    const auto good = writeFloat ("good.wav", 1.0, 48000.0);
    const auto other = writeFloat ("other.wav", 0.5, 48000.0);
    const auto text = folder / "notes.wav";
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    EXPECT_EQ (processor.getProgramLoadEnd().request, 0);

    const struct
    {
        juce::File file;
        juce::String error;
        juce::File loaded; // the material afterwards
    } cases[] = {
        { good, "", good },
        { text, "cannot read " + text.getFullPathName() + " (WAV, AIFF, FLAC, Ogg or MP3)", good },
        { other, "", other },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto request = processor.startLoadingProgram (c.file);
        EXPECT_TRUE (processor.isLoadingProgram());
        ASSERT_TRUE (trelka::test::pumpUntil ([&] { return processor.getProgramLoadEnd().request == request; }));
        EXPECT_FALSE (processor.isLoadingProgram());
        EXPECT_EQ (processor.getProgramLoadEnd().error, c.error);
        EXPECT_EQ (processor.getProgramAudio()->file, c.loaded);
    }

    // Two requests in a row: only the second's material arrives, and only its end is told.
    const auto first = processor.startLoadingProgram (good);
    const auto second = processor.startLoadingProgram (text);
    EXPECT_EQ (second, first + 1);
    ASSERT_TRUE (waitForRead (processor));
    EXPECT_EQ (processor.getProgramLoadEnd().request, second);
    EXPECT_EQ (processor.getProgramAudio()->file, other);
}
} // namespace
