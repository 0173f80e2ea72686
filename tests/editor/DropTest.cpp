// Audio files dropped on the view become the program material and show the PROGRAM tab.

#include "engine/AudioFile.h"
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
    EXPECT_EQ (view().getSetting ("tab"), 3);
    EXPECT_EQ (view().statusLine, "silence.wav is empty");
    EXPECT_EQ (processor->getProgramAudio(), nullptr);
    EXPECT_EQ (view().statusLines()[view().statusLines().size() - 1], "SILENCE.WAV IS EMPTY");

    // Dropping only files that are not audio changes nothing.
    view().filesDropped ({ (scratch / "notes.txt").getFullPathName() }, 0, 0);
    EXPECT_EQ (view().statusLine, "silence.wav is empty");
}
} // namespace
