#pragma once

#include "jobs/LiveAnalysis.h"
#include "jobs/WorkerThread.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace trelka::plugin
{
// Analyses what goes into and comes out of slot A while the LIVE tab is shown. The audio thread
// only copies samples into a lock-free FIFO; the thread "Trelka live" drains it, analyses and
// publishes an immutable snapshot at most every 100 ms; the user interface reads snapshots and
// writes the two flags.
class LiveAnalyser
{
public:
    using Snapshot = LiveSnapshot;

    LiveAnalyser();
    ~LiveAnalyser();

    // Audio thread, once per processed chunk: the chunk as the host gave it, slot A's output for
    // it, the delay of that output against the input and the stream's rate. A new delay or rate
    // applies from this chunk's frames on. Never blocks, never allocates; returns at once while
    // `active` is false.
    void push (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency,
               double rate) noexcept;

    // The last published snapshot, empty before the first. Any thread.
    std::shared_ptr<const Snapshot> getSnapshot() const;

    // True exactly while the LIVE tab is shown. Message thread writes, audio thread reads.
    std::atomic<bool> active { false };

private:
    struct State;
    std::shared_ptr<State> state;

public:
    // Set by the user interface to start the averages, the loudness and the peaks again.
    std::atomic<bool>& resetRequested;

private:
    WorkerThread thread;

    JUCE_DECLARE_NON_COPYABLE (LiveAnalyser)
};
} // namespace trelka::plugin
