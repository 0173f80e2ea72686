#pragma once

#include "engine/SampleRates.h"
#include "jobs/OneJobWorker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace trelka::plugin
{
// Everything one inspector job works with, copied when it is started, so that a later start
// changes nothing for a job that still runs. It is its own cancel token: a job given up after a
// timed-out cancel stays cancelled, whatever is started after it. Its calls into the plug-in go
// through hosts and devices that hold them under the job's `calls`.
class InspectionJob final : public OneJobWorker::Job
{
public:
    // Tells the user what the job is doing; does nothing without a listener.
    void setStatus (const juce::String& text) const
    {
        if (onStatus)
            onStatus (text);
    }

    int mode = 0;
    juce::String pluginName;
    bool instrument = false; // the plug-in is an instrument: only notes make it sound
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    bool savedBackSame = true; // checks: instance 2 saves back exactly what instance 0 gave it
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::function<void (const juce::String&)> onStatus;
};
} // namespace trelka::plugin
