#pragma once

#include "engine/JobControl.h"
#include "engine/SampleRates.h"
#include "jobs/PluginCallWatch.h"
#include "hosting/BusLayoutChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace trelka::plugin
{
// A lighter wrapper of one instance that its caller owns, for jobs that drive it with chosen
// block sizes (the checks and the processing-load table): chooses the layout and prepares on the
// message thread, then renders a buffer in place with a repeating sequence of block sizes.
class Host
{
public:
    // Chooses the bus layout (stereo preferred) on the message thread. Throws Cancelled. Each
    // block's call into the plug-in is held under `watchToUse`, when given.
    Host (juce::AudioPluginInstance& instanceToDrive, const trelka::JobControl& jobToObey,
          PluginCallWatch* watchToUse = nullptr);

    // Releases and prepares the instance on the message thread at this rate and block size.
    // Throws Cancelled.
    void prepare (double sampleRate, int newBlockSize);

    // A copy of `input` processed in blocks of blockSizes[0], blockSizes[1], ... (repeating),
    // none longer than the prepared block size. With `blockTimes`, each block's processing time in
    // seconds is appended. Throws Cancelled before a block once the job is cancelled.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input,
                                     const std::vector<int>& blockSizes,
                                     const trelka::JobControl& renderJob,
                                     std::vector<double>* blockTimes = nullptr);

    int getBlockSize() const { return blockSize; }
    const trelka::BusLayoutChoice& getLayout() const { return layout; }

private:
    juce::AudioPluginInstance& instance;
    const trelka::JobControl& job;
    PluginCallWatch* watch;
    trelka::BusLayoutChoice layout;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    int blockSize = defaultBlockSize;
};
} // namespace trelka::plugin
