// Audio files dropped on the view become the program material and show the PROGRAM tab.

#include "engine/AudioFile.h"
#include "tests/ExpandingFlac.h"
#include "tests/ScratchFolder.h"
#include "tests/editor/EditorBench.h"

#include <cmath>
#include <ctime>
#include <functional>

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
    ASSERT_TRUE (view().parts().dropHighlight);
    view().filesDropped ({ notes.getFullPathName(), tone.getFullPathName(), other.getFullPathName() }, 10, 10);
    EXPECT_FALSE (view().parts().dropHighlight);
    EXPECT_EQ (view().parts().statusLine, "Loading tone.WAV...");
    EXPECT_EQ (view().statusLines()[view().statusLines().size() - 1], "LOADING TONE.WAV...");
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return view().getSetting ("tab") == 11; }, 60000));

    const auto program = processor->getProgramAudio();
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->file, tone);
    EXPECT_EQ (program->audio.getNumSamples(), 48000);
    EXPECT_EQ (view().getSetting ("tab"), 11);
    EXPECT_EQ (view().parts().statusLine, "");
    EXPECT_TRUE (view().parts().rviewSelector.isVisible());
    EXPECT_TRUE (view().statusLines().contains ("FILE TONE.WAV  -  1.0 S"));
}

TEST_F (Drops, AFileThatCannotBeReadKeepsTheTabAndSaysWhy)
{
    openEditor();
    view().setSetting ("tab", 3.0f);
    const auto empty = writeWav ("silence.wav", 0);
    view().filesDropped ({ empty.getFullPathName() }, 0, 0);
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return ! view().parts().statusLine.startsWith ("Loading"); }, 60000));
    EXPECT_EQ (view().getSetting ("tab"), 3);
    EXPECT_EQ (view().parts().statusLine, "silence.wav is empty");
    EXPECT_EQ (processor->getProgramAudio(), nullptr);
    EXPECT_EQ (view().statusLines()[view().statusLines().size() - 1], "SILENCE.WAV IS EMPTY");

    // Dropping only files that are not audio changes nothing.
    view().filesDropped ({ (scratch / "notes.txt").getFullPathName() }, 0, 0);
    EXPECT_EQ (view().parts().statusLine, "silence.wav is empty");
}

// CPU time the calling thread has used, in ms: what it spent busy, not waiting for a core.
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) * 1000.0 + static_cast<double> (t.tv_nsec) / 1.0e6;
}

// Ticks on the message thread every 5 ms and, while `watching` holds, counts the ticks and notes
// the most the thread was busy between two of them (its own CPU time, so that a machine that keeps
// it waiting for a core does not count).
struct BusyWatch final : juce::Timer
{
    explicit BusyWatch (std::function<bool()> watchingWhile) : watching (std::move (watchingWhile)) { startTimer (5); }
    ~BusyWatch() override { stopTimer(); }
    void timerCallback() override
    {
        const auto cpu = threadCpuMs();
        if (lastCpu > 0.0 && watching())
        {
            ++ticks;
            busiest = std::max (busiest, cpu - lastCpu);
        }
        lastCpu = cpu;
    }
    std::function<bool()> watching;
    double lastCpu = 0.0, busiest = 0.0;
    int ticks = 0;
};

TEST_F (Drops, AFileThatTakesLongToDecodeNeverHoldsUpTheMessageThread)
{
    // 2^28 frames of FLAC at 768 kHz in 57 KB: the first minute, 46 million frames, is decoded
    // and converted to 48 kHz, which takes seconds.
    openEditor();
    view().setSetting ("tab", 3.0f);
    const auto take = scratch / "take.flac";
    ASSERT_TRUE (trelka::test::ExpandingFlac::write (take, std::int64_t (1) << 28, 768000));

    // Only while the file is read: the view's showing the PROGRAM tab with the material
    // afterwards is its own work.
    BusyWatch watch ([&] { return processor->isLoadingProgram(); });
    trelka::test::pumpUntil ([&] { return watch.lastCpu > 0.0; }, 5000);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto startCpu = threadCpuMs();
    view().filesDropped ({ take.getFullPathName() }, 0, 0);
    const auto dropCpu = threadCpuMs() - startCpu;
    EXPECT_EQ (view().parts().statusLine, "Loading take.flac...");
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return ! processor->isLoadingProgram(); }, 300000));
    const auto loadMs = juce::Time::getMillisecondCounterHiRes() - start;

    // The drop itself does none of the read. Meanwhile the thread goes on with its messages: a
    // read on it would hold it for the whole load. (Between two ticks it is busy for a few ms;
    // on a machine loaded with three times its cores, one interval in a run now and then read
    // 100 to 108 ms, kernel time counted to the thread while the reader mapped and unmapped
    // hundreds of megabytes, so the bound is a quarter of the load it measures.)
    std::cout << "  loaded in " << loadMs << " ms; the drop busy " << dropCpu << " ms, the message thread busy at most "
              << watch.busiest << " ms between two of its " << watch.ticks << " ticks\n";
    EXPECT_LT (dropCpu, 100.0);
    EXPECT_LT (watch.busiest, 0.25 * loadMs);
    EXPECT_GT (watch.ticks, static_cast<int> (loadMs / 5.0 / 4.0));
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return view().getSetting ("tab") == 11; }, 60000));
    const auto program = processor->getProgramAudio();
    ASSERT_NE (program, nullptr);
    EXPECT_TRUE (program->truncated);
    EXPECT_EQ (program->audio.getNumSamples(), 48000 * 60);
    EXPECT_NEAR (program->audio.getSample (0, 1000), 1000.0 / 32768.0, 1e-6);
    EXPECT_EQ (view().parts().statusLine, "");
}
} // namespace
