#pragma once

#include "engine/SampleRates.h"
#include "jobs/Inspection.h"
#include "jobs/OneJobWorker.h"
#include "jobs/PluginCopy.h"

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

    // The checks: slot A's settings as the copies were given them, whether the last instance
    // holds them by its parameter values alone (its state still to be given, see RestoreCheck),
    // whether the slot plays restored settings itself, and what the slot and the job were at.
    SlotSettings settings;
    bool restoreToHear = false;
    bool slotRestored = false; // slot A's instance was itself given a saved state when loaded
    SettingsStamp stamp;

    // The kinds of fresh instance a check may ask for again.
    enum class CopyKind
    {
        settings, // slot A's settings, as instances 0, 1, 3 and 4
        roundTrip, // only what instance 0 saved, as instance 2
        offline    // slot A's settings, rendering offline, as instance 3
    };
    // Message thread: a fresh instance of that kind, or null with the reason in the error text.
    // Set by the start call for the checks.
    std::function<std::unique_ptr<juce::AudioPluginInstance> (CopyKind, juce::String&)> makeCopy;
};
} // namespace trelka::plugin
