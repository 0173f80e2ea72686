#include "jobs/ProbeEngine.h"

#include "engine/AudioFile.h"
#include "engine/ProbeSequence.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using trelka::plugin::ProbeEngine;

constexpr double rate = 48000.0;
constexpr int block = 512;
// Waits for the engine's thread poll every 5 ms for a minute: it runs at low priority, and a
// busy machine may keep it from a core for long.
constexpr int generousTries = 12000;

void waitForSequence (const ProbeEngine& engine, double previousSeconds = 0.0)
{
    for (int tries = 0; tries < generousTries && engine.sequenceSeconds() == previousSeconds; ++tries)
        juce::Thread::sleep (5);
    ASSERT_NE (engine.sequenceSeconds(), previousSeconds) << "no new sequence";
}

// Processor time used so far by this process's thread of that name, in ticks of 10 ms.
long processorTicksOf (const juce::String& threadName)
{
    long ticks = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != threadName)
            continue;
        // The fields after the parenthesised name start with the 3rd (state); utime is the 14th
        // and stime the 15th.
        const auto fields = juce::StringArray::fromTokens (
            task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), " ", {});
        ticks += fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    }
    return ticks;
}

std::shared_ptr<const ProbeEngine::Outcome> waitForOutcome (const ProbeEngine& engine, int afterId = 0)
{
    for (int tries = 0; tries < generousTries; ++tries)
    {
        if (auto outcome = engine.getOutcome(); outcome != nullptr && outcome->id > afterId)
            return outcome;
        juce::Thread::sleep (5);
    }
    ADD_FAILURE() << "no outcome";
    return nullptr;
}

// Everything an engine sent, so that a wire of any delay can play it back into an input.
struct Wire
{
    explicit Wire (int delaySamples) : delay (delaySamples) {}

    void record (const juce::AudioBuffer<float>& sent)
    {
        for (int c = 0; c < 2; ++c)
            history[static_cast<size_t> (c)].insert (history[static_cast<size_t> (c)].end(), sent.getReadPointer (c),
                                                     sent.getReadPointer (c) + sent.getNumSamples());
    }

    // What arrives at the far end during the block that starts at `start`.
    juce::AudioBuffer<float> arriving (juce::int64 start) const
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const auto t = start + i - delay;
                const auto& sent = history[static_cast<size_t> (c)];
                buffer.setSample (c, i, t >= 0 && t < static_cast<juce::int64> (sent.size()) ? sent[static_cast<size_t> (t)] : 0.0f);
            }
        return buffer;
    }

    const int delay;
    std::array<std::vector<float>, 2> history;
};

// An engine wired to itself through a delay of `delay` samples, as the audio thread runs it.
struct Loop
{
    explicit Loop (ProbeEngine& e, int delay) : engine (e), wire (delay) {}

    void runBlock()
    {
        auto buffer = wire.arriving (blocks * block);
        engine.listenBlock (buffer, -1);
        engine.sendBlock (buffer);
        wire.record (buffer);
        ++blocks;
    }

    // Runs blocks until the engine publishes, or gives up after more than a capture's worth.
    std::shared_ptr<const ProbeEngine::Outcome> runUntilOutcome()
    {
        for (int i = 0; i < 2500 && engine.getOutcome() == nullptr && engine.getStatus() != "Decoding..."; ++i)
            runBlock();
        return waitForOutcome (engine);
    }

    ProbeEngine& engine;
    Wire wire;
    juce::int64 blocks = 0;
};

juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}

TEST (ProbeEngine, RefusesEverythingWhileTheSequenceIsBeingMade)
{
    ProbeEngine engine;
    juce::String error;
    EXPECT_EQ (engine.getStatus(), "Making the sequence...");
    EXPECT_EQ (engine.sequenceSeconds(), 0.0);
    EXPECT_FALSE (engine.play (error));
    EXPECT_EQ (error, "the sequence is still being made");
    error = {};
    EXPECT_FALSE (engine.listen (error));
    EXPECT_EQ (error, "the sequence is still being made");
    error = {};
    const trelka::test::ScratchFolder scratch;
    EXPECT_FALSE (engine.saveSequence (scratch / "x.wav", error));
    EXPECT_FALSE ((scratch / "x.wav").exists());
    EXPECT_EQ (error, "the sequence is still being made");

    // Without a sequence the audio thread leaves the audio alone.
    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    buffer.setSample (0, 3, 0.25f);
    engine.listenBlock (buffer, 0);
    engine.sendBlock (buffer);
    EXPECT_EQ (buffer.getSample (0, 3), 0.25f);
}

// The sequence's length in seconds is its length in samples over its rate, so a sequence
// rebuilt for a rate even 0.4 Hz away would read differently.
TEST (ProbeEngine, ARateWithinHalfAHertzKeepsTheSequenceAndAWiderChangeRebuildsItInTheBackground)
{
    ProbeEngine engine;
    const auto started = juce::Time::getMillisecondCounter();
    engine.setSampleRate (rate);
    waitForSequence (engine);
    const auto building = static_cast<int> (juce::Time::getMillisecondCounter() - started);
    const auto seconds = engine.sequenceSeconds();

    engine.setSampleRate (rate + 0.4);
    juce::Thread::sleep (2 * building + 200); // time enough to have built another
    EXPECT_EQ (engine.sequenceSeconds(), seconds);

    // The old sequence stays current while the new one is made.
    engine.setSampleRate (rate + 0.6);
    for (int tries = 0; tries < generousTries && engine.sequenceSeconds() == seconds; ++tries)
    {
        EXPECT_EQ (engine.getStatus(), "");
        juce::Thread::sleep (5);
    }
    EXPECT_NE (engine.sequenceSeconds(), seconds);
}

TEST (ProbeEngine, LoopThroughADelayDecodesThatDelayAsItsLatency)
{
    ProbeEngine engine;
    engine.mode = ProbeEngine::loop;
    engine.setSampleRate (rate);
    waitForSequence (engine);
    const auto length = std::lround (engine.sequenceSeconds() * rate);
    const auto counter = trelka::plugin::probeSendCounter.load();

    juce::String error;
    ASSERT_TRUE (engine.play (error)) << error;
    EXPECT_FALSE (engine.play (error));
    EXPECT_EQ (error, "the probe is busy");
    error = {};
    EXPECT_FALSE (engine.listen (error));
    EXPECT_EQ (error, "the probe is busy");
    EXPECT_EQ (engine.getStatus(), "Waiting for audio (is the DAW playing?)");

    Loop loop (engine, 1234);
    loop.runBlock();
    EXPECT_EQ (engine.getStatus(), "Sending " + oneDecimal (block / rate) + " / " + oneDecimal (length / rate) + " s");
    while (loop.blocks * block < length)
        loop.runBlock();
    const auto capture = length + 4 * 48000;
    EXPECT_EQ (engine.getStatus(), "Listening " + oneDecimal (static_cast<double> (loop.blocks * block) / rate) + " / "
                                       + oneDecimal (capture / rate) + " s");

    const auto outcome = loop.runUntilOutcome();
    ASSERT_NE (outcome, nullptr);
    EXPECT_EQ (outcome->id, 1);
    EXPECT_EQ (outcome->name, "LOOP");
    EXPECT_TRUE (outcome->result.found) << outcome->result.message;
    EXPECT_TRUE (outcome->latencyKnown);
    EXPECT_EQ (outcome->latencySamples, 1234.0);
    EXPECT_EQ (outcome->sampleRate, rate);
    EXPECT_EQ (trelka::plugin::probeSendCounter.load(), counter); // a loop triggers no RETURN engine

    for (int tries = 0; tries < generousTries && engine.getStatus().isNotEmpty(); ++tries)
        juce::Thread::sleep (5);
    EXPECT_EQ (engine.getStatus(), "");
}

// One SEND engine, and two RETURN engines 300 samples down the chain in the same process: the
// host gives the sender and one receiver its play position, the other receiver none.
TEST (ProbeEngine, ReturnEnginesHearASendAndMeasureTheChainWhenTheHostGivesTimes)
{
    ProbeEngine sender, timed, untimed;
    timed.mode = ProbeEngine::receive;
    untimed.mode = ProbeEngine::receive;
    for (auto* engine : { &sender, &timed, &untimed })
        engine->setSampleRate (rate);
    for (auto* engine : { &sender, &timed, &untimed })
        waitForSequence (*engine);

    juce::String error;
    ASSERT_TRUE (sender.play (error)) << error;
    Wire chain (300);
    bool mutedWhileRecording = true;
    for (juce::int64 b = 0; b < 2500 && (timed.getOutcome() == nullptr || untimed.getOutcome() == nullptr); ++b)
    {
        const auto time = b * block;
        juce::AudioBuffer<float> out (2, block);
        out.clear();
        sender.listenBlock (out, time);
        sender.sendBlock (out);
        chain.record (out);

        auto heard = chain.arriving (time);
        timed.listenBlock (heard, time);
        const auto recording = timed.getStatus().startsWith ("Listening");
        timed.sendBlock (heard);
        if (recording)
            mutedWhileRecording = mutedWhileRecording && heard.getMagnitude (0, block) == 0.0f;

        heard = chain.arriving (time);
        untimed.listenBlock (heard, -1);
        untimed.sendBlock (heard);

        if (b == 0)
        {
            EXPECT_TRUE (timed.getStatus().startsWith ("Listening "));
            EXPECT_TRUE (untimed.getStatus().startsWith ("Listening "));
        }
    }
    EXPECT_TRUE (mutedWhileRecording);
    EXPECT_EQ (sender.getStatus(), ""); // SEND does not record its own send

    const auto known = waitForOutcome (timed);
    ASSERT_NE (known, nullptr);
    EXPECT_EQ (known->name, "RETURN");
    EXPECT_TRUE (known->result.found) << known->result.message;
    EXPECT_TRUE (known->latencyKnown);
    EXPECT_EQ (known->latencySamples, 300.0);

    const auto unknown = waitForOutcome (untimed);
    ASSERT_NE (unknown, nullptr);
    EXPECT_EQ (unknown->name, "RETURN");
    EXPECT_TRUE (unknown->result.found) << unknown->result.message;
    EXPECT_FALSE (unknown->latencyKnown);

    // A RETURN engine that sends does not hear itself.
    for (int tries = 0; tries < generousTries && timed.getStatus().isNotEmpty(); ++tries)
        juce::Thread::sleep (5);
    ASSERT_TRUE (timed.play (error)) << error;
    const auto length = std::lround (timed.sequenceSeconds() * rate);
    for (juce::int64 b = 0; b * block < length; ++b)
    {
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        timed.listenBlock (buffer, b * block);
        timed.sendBlock (buffer);
    }
    EXPECT_EQ (timed.getStatus(), "");
}

// A send or a recording keeps the sequence it started with when a sequence for a new rate
// becomes current halfway: the sequence at 44.1 kHz is shorter than where the send then stands.
TEST (ProbeEngine, ANewSequenceLeavesARunningSendAndRecordingOnTheirOwn)
{
    ProbeEngine engine;
    engine.mode = ProbeEngine::loop;
    engine.setSampleRate (rate);
    waitForSequence (engine);
    const auto seconds48 = engine.sequenceSeconds();

    // The idle engine's thread starts building the new sequence: it has used 20 ms of processor
    // time since (waking up and finding nothing to do costs microseconds).
    const auto before = processorTicksOf ("Trelka probe");
    engine.setSampleRate (44100.0);
    for (int tries = 0; tries < generousTries && processorTicksOf ("Trelka probe") < before + 2; ++tries)
        juce::Thread::sleep (5);
    ASSERT_GE (processorTicksOf ("Trelka probe"), before + 2);
    juce::String error;
    ASSERT_TRUE (engine.play (error)) << error;

    Loop loop (engine, 1234);
    while (loop.blocks * block < 620000) // before the closing chirp at 48 kHz, after the end at 44.1 kHz
        loop.runBlock();
    waitForSequence (engine, seconds48);
    ASSERT_LT (engine.sequenceSeconds() * 44100.0, static_cast<double> (loop.blocks * block));

    const auto outcome = loop.runUntilOutcome();
    ASSERT_NE (outcome, nullptr);
    EXPECT_TRUE (outcome->result.found) << outcome->result.message;
    EXPECT_EQ (outcome->sampleRate, rate);
    EXPECT_EQ (outcome->latencySamples, 1234.0);
}

struct ProbeFiles : ::testing::Test
{
    ProbeFiles()
    {
        engine.setSampleRate (rate);
        waitForSequence (engine);
    }

    const trelka::test::ScratchFolder scratch { "trelka-probe-files" };
    const juce::File& folder = scratch.get();
    ProbeEngine engine;
};

TEST_F (ProbeFiles, AFileAtAnotherRateDecodesAgainstItsOwnSequence)
{
    const auto seconds48 = engine.sequenceSeconds();
    const auto sequence = trelka::buildProbeSequence (44100.0);
    const auto lead = 500;
    juce::AudioBuffer<float> render (2, lead + sequence.audio.getNumSamples() + 44100);
    render.clear();
    for (int c = 0; c < 2; ++c)
        render.copyFrom (c, lead, sequence.audio, c, 0, sequence.audio.getNumSamples());
    const auto file = folder.getChildFile ("render.wav");
    ASSERT_TRUE (trelka::writeWavFile (file, render, 44100.0));

    juce::String error;
    ASSERT_TRUE (engine.analyseFile (file, error)) << error;
    const auto outcome = waitForOutcome (engine);
    ASSERT_NE (outcome, nullptr);
    EXPECT_EQ (outcome->name, "render.wav");
    EXPECT_TRUE (outcome->result.found) << outcome->result.message;
    EXPECT_TRUE (outcome->latencyKnown);
    EXPECT_EQ (outcome->latencySamples, static_cast<double> (lead));
    EXPECT_EQ (outcome->sampleRate, 44100.0);
    EXPECT_EQ (engine.sequenceSeconds(), seconds48); // the stream's sequence stays current
}

// An outcome is published just before the engine takes requests again.
void waitUntilDecoded (const ProbeEngine& engine)
{
    for (int tries = 0; tries < generousTries && engine.getStatus() == "Decoding..."; ++tries)
        juce::Thread::sleep (5);
}

// The engine's status once it has taken a file in: neither empty nor decoding.
juce::String statusAfterTheFile (const ProbeEngine& engine)
{
    for (int tries = 0; tries < generousTries; ++tries)
    {
        if (const auto status = engine.getStatus(); status.isNotEmpty() && status != "Decoding...")
            return status;
        juce::Thread::sleep (5);
    }
    ADD_FAILURE() << "no status";
    return {};
}

// A file that cannot be decoded at all leaves the last decoding on the chart and gives its
// reason on the status line until the next request. The formats offered are the ones read:
// WAV, AIFF and FLAC, which keep every sample of a render.
TEST_F (ProbeFiles, ARefusedFileKeepsTheLastResultAndGivesItsReason)
{
    const auto& sequence = trelka::buildProbeSequence (rate);
    const auto good = folder.getChildFile ("good.wav");
    ASSERT_TRUE (trelka::writeWavFile (good, sequence.audio, rate));
    juce::String error;
    ASSERT_TRUE (engine.analyseFile (good, error)) << error;
    const auto decoded = waitForOutcome (engine);
    ASSERT_NE (decoded, nullptr);
    ASSERT_TRUE (decoded->result.found) << decoded->result.message;
    waitUntilDecoded (engine);

    juce::MemoryOutputStream midi;
    midi.write ("MThd\0\0\0\x06\0\0\0\x01\x01\xe0MTrk\0\0\0\x04\0\xff\x2f\0", 26);
    const auto notes = folder.getChildFile ("notes.wav");
    const auto song = folder.getChildFile ("song.wav");
    const auto ogg = folder.getChildFile ("render.ogg");
    ASSERT_TRUE (notes.replaceWithText ("not audio"));
    ASSERT_TRUE (song.replaceWithData (midi.getData(), midi.getDataSize()));
    ASSERT_TRUE (ogg.replaceWithText ("OggS and nothing else of a lossless format"));

    struct Case
    {
        const juce::File& file;
        juce::String reason;
    };
    const Case cases[] = {
        { notes, "cannot read " + notes.getFullPathName() + " (WAV, AIFF or FLAC)" },
        { song, "cannot read " + song.getFullPathName() + " (WAV, AIFF or FLAC)" }, // a MIDI file renamed
        { ogg, "cannot read " + ogg.getFullPathName() + " (WAV, AIFF or FLAC)" },   // lossy: not offered, not read
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        ASSERT_TRUE (engine.analyseFile (c.file, error)) << error;
        EXPECT_EQ (statusAfterTheFile (engine), c.reason);
        EXPECT_EQ (engine.getOutcome(), decoded);
    }

    // The next request clears the reason.
    ASSERT_TRUE (engine.analyseFile (good, error)) << error;
    const auto again = waitForOutcome (engine, decoded->id);
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->result.found);
    waitUntilDecoded (engine);
    EXPECT_EQ (engine.getStatus(), "");
}

// A file whose header gives another rate than its audio's (48 kHz audio marked 44.1 kHz) is
// decoded and not found: what to check is said for a file, once.
TEST_F (ProbeFiles, ASequenceNotFoundInAFileSaysWhatToCheck)
{
    const auto file = folder.getChildFile ("mislabelled.wav");
    ASSERT_TRUE (trelka::writeWavFile (file, trelka::buildProbeSequence (rate).audio, 44100.0));
    juce::String error;
    ASSERT_TRUE (engine.analyseFile (file, error)) << error;
    const auto outcome = waitForOutcome (engine);
    ASSERT_NE (outcome, nullptr);
    EXPECT_FALSE (outcome->result.found);
    EXPECT_EQ (outcome->result.message,
               "check its rate (save the sequence at 44.1 kHz, the file's rate, and render it without conversion), its start "
               "(begin the render before the sequence) and its level (not far below the sequence's)");
}

TEST_F (ProbeFiles, SavedSequenceIsAFloatWaveOfItsLength)
{
    const auto file = folder.getChildFile ("new folder").getChildFile ("probe.wav");
    juce::String error;
    ASSERT_TRUE (engine.saveSequence (file, error)) << error;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->lengthInSamples, std::llround (engine.sequenceSeconds() * rate));

    // Under a file no folder can be made.
    const auto blocked = file.getChildFile ("probe.wav");
    EXPECT_FALSE (engine.saveSequence (blocked, error));
    EXPECT_EQ (error, "cannot write " + blocked.getFullPathName());
}
} // namespace
