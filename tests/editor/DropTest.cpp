// Audio files dropped on the view become the program material and show the PROGRAM tab.

#include "engine/AudioFile.h"
#include "tests/ExpandingFlac.h"
#include "tests/ScratchFolder.h"
#include "tests/editor/EditorBench.h"

#include <cmath>

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;

class Drops : public EditorBench
{
protected:
    // A second of a 1 kHz sine at 48 kHz, or a file with no samples at all.
    juce::File writeWav (const juce::String& name, int samples)
    {
        juce::AudioBuffer<float> audio (2, samples);
        for (int i = 0; i < samples; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
        const auto file = scratch / name;
        EXPECT_TRUE (trelka::writeWavFile (file, audio, 48000.0));
        return file;
    }

    trelka::test::ScratchFolder scratch;
};

TEST_F (Drops, OnlyAudioFilesAreWanted)
{
    openEditor();
    struct Case
    {
        juce::StringArray files;
        bool wanted;
    };
    const Case cases[] = {
        { { "/a/notes.txt", "/a/tone.WAV" }, true },
        { { "/a/notes.txt" }, false },
        { { "/a/take.Flac" }, true },
        { { "/a/x.aif", "/a/y.aiff", "/a/z.ogg", "/a/w.mp3" }, true },
        { { "/a/wav", "/a/tone.wav.txt" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (view().isInterestedInFileDrag (c.files), c.wanted) << c.files.joinIntoString (", ");
}

TEST_F (Drops, TheFirstAudioFileBecomesTheProgramMaterial)
{
    openEditor();
    view().setSetting ("tab", 3.0f);
    const auto tone = writeWav ("tone.WAV", 48000);
    const auto other = writeWav ("other.wav", 24000);
    const auto notes = scratch / "notes.txt";
    ASSERT_TRUE (notes.replaceWithText ("not audio"));

    view().fileDragEnter ({ notes.getFullPathName(), tone.getFullPathName() }, 10, 10);
    ASSERT_TRUE (view().dropHighlight);
    view().filesDropped ({ notes.getFullPathName(), tone.getFullPathName(), other.getFullPathName() }, 10, 10);
    EXPECT_FALSE (view().dropHighlight);
    EXPECT_EQ (view().statusLine, "Loading tone.WAV...");
    EXPECT_EQ (view().statusLines()[view().statusLines().size() - 1], "LOADING TONE.WAV...");
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return view().getSetting ("tab") == 11; }, 60000));

    const auto program = processor->getProgramAudio();
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->file, tone);
    EXPECT_EQ (program->audio.getNumSamples(), 48000);
    EXPECT_EQ (view().getSetting ("tab"), 11);
    EXPECT_EQ (view().statusLine, "");
    EXPECT_TRUE (view().rviewSelector.isVisible());
    EXPECT_TRUE (view().statusLines().contains ("FILE TONE.WAV  -  1.0 S"));
}

TEST_F (Drops, AFileThatCannotBeReadKeepsTheTabAndSaysWhy)
{
    openEditor();
    view().setSetting ("tab", 3.0f);
    const auto empty = writeWav ("silence.wav", 0);
    view().filesDropped ({ empty.getFullPathName() }, 0, 0);
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return ! view().statusLine.startsWith ("Loading"); }, 60000));
    EXPECT_EQ (view().getSetting ("tab"), 3);
    EXPECT_EQ (view().statusLine, "silence.wav is empty");
    EXPECT_EQ (processor->getProgramAudio(), nullptr);
    EXPECT_EQ (view().statusLines()[view().statusLines().size() - 1], "SILENCE.WAV IS EMPTY");

    // Dropping only files that are not audio changes nothing.
    view().filesDropped ({ (scratch / "notes.txt").getFullPathName() }, 0, 0);
    EXPECT_EQ (view().statusLine, "silence.wav is empty");
}

// Ticks on the message thread every 5 ms and notes the longest gap between two ticks: how long
// the thread was kept from its messages.
struct GapWatch final : juce::Timer
{
    GapWatch() { startTimer (5); }
    ~GapWatch() override { stopTimer(); }
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0.0)
            longest = std::max (longest, now - last);
        last = now;
    }
    double last = 0.0, longest = 0.0;
};

TEST_F (Drops, AFileThatTakesLongToDecodeNeverHoldsUpTheMessageThread)
{
    // 2^28 frames of FLAC at 768 kHz in 57 KB: the first minute, 46 million frames, is decoded
    // and converted to 48 kHz, which takes seconds.
    openEditor();
    view().setSetting ("tab", 3.0f);
    const auto take = scratch / "take.flac";
    ASSERT_TRUE (trelka::test::ExpandingFlac::write (take, std::int64_t (1) << 28, 768000));

    GapWatch watch;
    trelka::test::pumpUntil ([&] { return watch.last > 0.0; }, 5000);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    view().filesDropped ({ take.getFullPathName() }, 0, 0);
    const auto dropMs = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_EQ (view().statusLine, "Loading take.flac...");
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return view().getSetting ("tab") == 11; }, 300000));
    const auto loadMs = juce::Time::getMillisecondCounterHiRes() - start;
    watch.timerCallback();

    // The longest the message thread was busy: the drop itself, or any message while it loaded.
    const auto busiestMs = std::max (dropMs, watch.longest);
    std::cout << "  loaded in " << loadMs << " ms; the message thread busy at most " << busiestMs << " ms\n";
    EXPECT_LT (busiestMs, 100.0);
    const auto program = processor->getProgramAudio();
    ASSERT_NE (program, nullptr);
    EXPECT_TRUE (program->truncated);
    EXPECT_EQ (program->audio.getNumSamples(), 48000 * 60);
    EXPECT_NEAR (program->audio.getSample (0, 1000), 1000.0 / 32768.0, 1e-6);
    EXPECT_EQ (view().statusLine, "");
}
} // namespace
