#include "jobs/LiveAnalyser.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
constexpr int fifoFrames = 131072;
constexpr int publishIntervalMilliseconds = 100;
} // namespace

// Everything the analyser's thread touches, shared with it.
struct LiveAnalyser::State final : WorkerThread::State
{
    State() : fifo (fifoFrames), fifoBuffer (LiveAnalysis::channels, fifoFrames) { fifoBuffer.clear(); }

    void step() override
    {
        if (resetRequested.exchange (false) || std::abs (inputRate.load() - analysis.rate()) > 0.5
            || inputLatency.load() != analysis.latency())
        {
            analysis.reset (inputRate.load(), inputLatency.load());
            // A fresh start is published even when as many frames follow as before it.
            publishedFrames = -1;
        }

        while (fifo.getNumReady() > 0 && ! threadShouldExit())
            analyseNext (juce::jmin (fifo.getNumReady(), LiveAnalysis::maxStretch));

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
        analysis.updateGainHistory();
    }

    std::atomic<bool> resetRequested { true };
    std::atomic<int> inputLatency { 0 };
    std::atomic<double> inputRate { 48000.0 };
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> fifoBuffer;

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
    s.inputLatency = latency;
    s.inputRate = rate;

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
}

std::shared_ptr<const LiveAnalyser::Snapshot> LiveAnalyser::getSnapshot() const
{
    const juce::ScopedLock lock (state->snapshotLock);
    return state->published;
}
} // namespace trelka::plugin
