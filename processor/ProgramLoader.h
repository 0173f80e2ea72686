#pragma once

#include "jobs/WorkerThread.h"
#include "hosting/ProgramAudio.h"

#include <functional>
#include <memory>
#include <optional>

namespace trelka::plugin
{
// The program material of a file: at most its first programSeconds, converted to `rate`, without
// an id yet. Null, with the reason in `error`, when the file cannot be read, is empty or holds a
// sample that is NaN or infinite ("take.wav holds a NaN in the left channel at sample 100000
// (2.268 s)"). Any thread; the read may take seconds (a file at a high rate, compressed well).
std::shared_ptr<ProgramAudio> readProgramAudio (const juce::File& file, double rate, juce::String& error);

// Reads program material on a thread of its own ("Trelka program"), so that decoding a file
// never holds up the message thread. One read at a time: a request replaces one that has not
// started. Each finished read waits to be taken; `finished` is called on the loader's thread
// when one is ready (never after the loader is destroyed).
class ProgramLoader
{
public:
    struct Read
    {
        int request = 0; // the number `start` returned
        juce::File file;
        std::shared_ptr<ProgramAudio> program; // null when the file could not be read
        juce::String error;
    };

    explicit ProgramLoader (std::function<void()> finished);
    ~ProgramLoader();

    // Asks for the file at this rate; returns the request's number (from 1). Message thread.
    int start (const juce::File& file, double rate);

    // From `start` until the last request's read has been taken. Any thread.
    bool isReading() const;

    // The newest finished read not yet taken, once; reads that a newer request replaced are
    // dropped. Any thread.
    std::optional<Read> take();

private:
    struct State;
    std::shared_ptr<State> state;
    WorkerThread thread;

    JUCE_DECLARE_NON_COPYABLE (ProgramLoader)
};
} // namespace trelka::plugin
