/*
 * Drives a plug-in instance that the caller keeps alive. The constructor settles the bus layout,
 * prepare sets rate and block size on the message thread, and render then processes on the calling
 * thread. Call prepare before render, which works with its block size and scratch buffer.
 */
#include "jobs/Host.h"

#include "jobs/OnMessageThread.h"

#include <chrono>

namespace trelka::plugin
{
Host::Host (juce::AudioPluginInstance& instanceToDrive, const trelka::JobControl& jobToObey, PluginCallWatch* watchToUse)
    : instance (instanceToDrive), job (jobToObey), watch (watchToUse)
{
    onMessageThread (job, [this] { layout = trelka::chooseBusLayout (instance, 2); });
}

void Host::prepare (double sampleRate, int newBlockSize)
{
    onMessageThread (job, [this, sampleRate, newBlockSize]
    {
        instance.releaseResources();
        instance.setRateAndBufferSizeDetails (sampleRate, newBlockSize);
        instance.prepareToPlay (sampleRate, newBlockSize);
    });
    // Reached only once the message-thread call has returned: a Cancelled thrown there leaves the
    // previous scratch and block size.
    scratch.setSize (juce::jmax (2, static_cast<int> (layout.channels)), newBlockSize);
    blockSize = newBlockSize;
}

juce::AudioBuffer<float> Host::render (const juce::AudioBuffer<float>& input,
                                       const std::vector<int>& blockSizes,
                                       const trelka::JobControl& renderJob,
                                       std::vector<double>* blockTimes)
{
    // The modulo below divides by this size.
    jassert (! blockSizes.empty());
    juce::AudioBuffer<float> output (input);
    const auto length = output.getNumSamples();

    for (size_t k = 0, p = 0; static_cast<int> (p) < length; ++k)
    {
        if (renderJob.isCancelled())
            throw trelka::Cancelled();

        const auto start = static_cast<int> (p);
        // Prepared at 512, sizes {64, 1000} over 700 samples give blocks of 64, 512, 64 and 60.
        const auto n = juce::jmin (blockSize, blockSizes[k % blockSizes.size()], length - start);
        // Refers to output's own samples, so processing writes the result in place.
        juce::AudioBuffer<float> stretch (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);

        {
            const PluginCallWatch::Call call (watch); // outside the timed call
            const auto before = std::chrono::steady_clock::now();
            trelka::processInstance (instance, layout, stretch, scratch, midi);
            if (blockTimes != nullptr)
                blockTimes->push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count());
        }

        // Advancing at least one sample keeps a zero block size from looping forever.
        p += static_cast<size_t> (juce::jmax (1, n));
    }
    return output;
}
} // namespace trelka::plugin
