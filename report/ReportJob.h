#pragma once

#include "engine/SampleRates.h"
#include "jobs/OneJobWorker.h"
#include "hosting/ProgramAudio.h"
#include "jobs/PluginCopy.h"
#include "report/Report.h"
#include "report/ReportSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace trelka::plugin
{
// Everything one report works with, made by Reporter::start and never shared with another
// report: a later start changes nothing for a job that still runs, and a job given up after a
// timed-out cancel stays cancelled, keeps its copies and writes only into its own folder. It is
// its own cancel token, and its devices hold their calls into the copies under its `calls`.
class ReportJob final : public OneJobWorker::Job
{
public:
    // Report thread. Prepares the copies on the message thread, runs the steps and writes the
    // page and results.json into `folder`. The finished report (its error set when a step threw
    // or a file could not be written), or null when the job was cancelled. `setStatus` hears
    // each step's text.
    std::shared_ptr<Report> run (const std::function<void (const juce::String&)>& setStatus);

    // A slot's copy with the settings it was given, and whether its state is still to be given
    // (see RestoreCheck).
    struct Copy
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        SlotSettings settings;
        bool restoreToHear = false;
        bool slotRestored = false; // the slot's own instance was given a saved state when loaded
    };

    Copy a; // deleted after b
    Copy b; // no instance without slot B
    juce::String nameA, nameB;
    juce::File folder;
    std::shared_ptr<const ProgramAudio> audio;
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    std::vector<ReportStep> steps;
};
} // namespace trelka::plugin
