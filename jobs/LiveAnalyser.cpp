#include "jobs/LiveAnalyser.h"

#include "engine/SampleRates.h"

#include <array>
#include <cmath>

namespace trelka::plugin
{
namespace
{
constexpr int fifoFrames = 131072;
constexpr int publishIntervalMilliseconds = 100;
// Rate or latency changes the thread has not reached yet; a push that finds no room drops its
// frames until there is.
constexpr int maxChanges = 32;
} // namespace

// Everything the analyser's thread touches, shared with it.
//
// The rate and latency of the pushed audio travel with its frames: a change is queued with the
// number of frames written before it, and the thread applies it once it has read exactly those,
// so frames are always analysed at the rate and latency they were pushed with, and a reset a
// change causes discards only frames from before the change.
struct LiveAnalyser::State final : WorkerThread::State
{
    State() : fifo (fifoFrames), fifoBuffer (LiveAnalysis::channels, fifoFrames) { fifoBuffer.clear(); }

    // A change of the stream's rate or latency, from the `frame`th frame written on.
    struct StreamChange
    {
        std::int64_t frame = 0;
        int latency = 0;
        double rate = defaultSampleRate;
    };

    void step() override
    {
        if (resetRequested.exchange (false))
            reset();

        for (;;)
        {
            // Frames counted here were written after every change queued before them.
            const auto ready = fifo.getNumReady();
            applyChangesReached();
            if (ready == 0 || threadShouldExit())
                break;
            auto frames = juce::jmin (ready, LiveAnalysis::maxStretch);
            if (changes.getNumReady() > 0)
                frames = static_cast<int> (juce::jmin<std::int64_t> (frames, nextChange().frame - framesRead));
            analyseNext (frames);
        }

        const auto now = juce::Time::getMillisecondCounter();
        if (analysis.totalFrames() != publishedFrames
            && (! publishedOnce || now - publishedAt >= static_cast<juce::uint32> (publishIntervalMilliseconds)))
        {
            analysis.updateSpectra();
            auto snapshot = std::make_shared<Snapshot> (analysis.snapshot());
            publishedFrames = analysis.totalFrames();
            publishedAt = now;
            publishedOnce = true;

            const juce::ScopedLock lock (snapshotLock);
            snapshot->id = ++id;
            published = std::move (snapshot);
        }
    }

    void reset()
    {
        analysis.reset (streamRate, streamLatency);
        // A fresh start is published even when as many frames follow as before it.
        publishedFrames = -1;
    }

    const StreamChange& nextChange() const
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        changes.prepareToRead (1, start1, size1, start2, size2);
        return changeRing[static_cast<size_t> (start1)];
    }

    // Takes on every change that begins at the next frame to read; a rate that moved by more
    // than 0.5 Hz or another latency starts the analysis again.
    void applyChangesReached()
    {
        while (changes.getNumReady() > 0 && nextChange().frame <= framesRead)
        {
            streamLatency = nextChange().latency;
            streamRate = nextChange().rate;
            changes.finishedRead (1);
        }
        if (std::abs (streamRate - analysis.rate()) > 0.5 || streamLatency != analysis.latency())
            reset();
    }

    void analyseNext (int frames)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (frames, start1, size1, start2, size2);
        for (auto [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        {
            if (size <= 0)
                continue;
            const float* stretch[LiveAnalysis::channels];
            for (int c = 0; c < LiveAnalysis::channels; ++c)
                stretch[c] = fifoBuffer.getReadPointer (c, start);
            analysis.process (stretch, size);
        }
        fifo.finishedRead (size1 + size2);
        framesRead += size1 + size2;
        analysis.updateGainHistory();
    }

    // Audio thread: queues a change at the frames written so far; false when the queue is full.
    bool queueChange (int latency, double rate) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        changes.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 == 0)
            return false;
        changeRing[static_cast<size_t> (start1)] = { framesWritten, latency, rate };
        changes.finishedWrite (1);
        return true;
    }

    std::atomic<bool> resetRequested { true };
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> fifoBuffer;
    juce::AbstractFifo changes { maxChanges };
    std::array<StreamChange, maxChanges> changeRing;

    // The audio thread's own: what it pushed last and how many frames it wrote.
    int pushedLatency = 0;
    double pushedRate = defaultSampleRate;
    std::int64_t framesWritten = 0;

    // The analyser thread's own.
    int streamLatency = 0;
    double streamRate = defaultSampleRate;
    std::int64_t framesRead = 0;
    LiveAnalysis analysis;
    std::int64_t publishedFrames = -1;
    juce::uint32 publishedAt = 0;
    bool publishedOnce = false;

    juce::CriticalSection snapshotLock;
    std::shared_ptr<const Snapshot> published;
    int id = 0;
};

LiveAnalyser::LiveAnalyser()
    : state (std::make_shared<State>()),
      resetRequested (state->resetRequested),
      thread ("Trelka live", 30, 4000, state)
{
}

LiveAnalyser::~LiveAnalyser()
{
    thread.stop();
}

void LiveAnalyser::push (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                         int latency, double rate) noexcept
{
    if (! active.load())
        return;

    auto& s = *state;
    if (latency != s.pushedLatency || rate != s.pushedRate)
    {
        if (! s.queueChange (latency, rate))
            return;
        s.pushedLatency = latency;
        s.pushedRate = rate;
    }

    const auto n = juce::jmin (input.getNumSamples(), output.getNumSamples());
    const auto inChannels = input.getNumChannels();
    const auto outChannels = output.getNumChannels();
    if (n <= 0 || inChannels == 0 || outChannels == 0)
        return;

    // A mono side is repeated on both channels of its pair.
    const float* sources[LiveAnalysis::channels] = { input.getReadPointer (0),
                                                      input.getReadPointer (juce::jmin (1, inChannels - 1)),
                                                      output.getReadPointer (0),
                                                      output.getReadPointer (juce::jmin (1, outChannels - 1)) };

    // Frames beyond the free space are dropped: the analysis goes on with a gap.
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    s.fifo.prepareToWrite (n, start1, size1, start2, size2);
    for (int c = 0; c < LiveAnalysis::channels; ++c)
    {
        if (size1 > 0)
            s.fifoBuffer.copyFrom (c, start1, sources[c], size1);
        if (size2 > 0)
            s.fifoBuffer.copyFrom (c, start2, sources[c] + size1, size2);
    }
    s.fifo.finishedWrite (size1 + size2);
    s.framesWritten += size1 + size2;
}

std::shared_ptr<const LiveAnalyser::Snapshot> LiveAnalyser::getSnapshot() const
{
    const juce::ScopedLock lock (state->snapshotLock);
    return state->published;
}
} // namespace trelka::plugin
