#pragma once

#include "jobs/OneJobWorker.h"
#include "hosting/ProgramAudio.h"
#include "report/Report.h"
#include "report/ReportJob.h"
#include "report/ReportSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace trelka::plugin
{
class HostedSlot;

// The report thread: writes a full report of the plug-ins in slots A and B on copies of its
// own, one report at a time, and publishes each finished one. The instances the audio runs
// through are never touched. A new start cancels the report that runs; a cancelled report is
// never published. A report that hangs in a plug-in is given up with its thread (see
// OneJobWorker) and published with an error saying so.
class Reporter
{
public:
    Reporter();
    ~Reporter();

    // Message thread. Cancels the running report, opens copies of slot A's plug-in (and slot
    // B's, when given and loaded) with their state and parameter values, makes the report's
    // folder under `parentFolder` and queues the report. False, with `error` written, when
    // nothing was started: "no plug-in loaded", the copy's reason ("B: " + it for slot B), or
    // "cannot create <path>".
    bool start (HostedSlot* slotA,
                HostedSlot* slotB,
                juce::AudioPluginFormatManager& formats,
                double sampleRate,
                int blockSize,
                std::shared_ptr<const ProgramAudio> programAudio,
                const juce::File& parentFolder,
                juce::String& error);

    // The last published report; null before the first. Any thread.
    std::shared_ptr<const Report> getReport() const;

    // What the running report is doing ("Starting...", "Harmonics..."); empty when idle.
    juce::String getStatus() const;

    // True from a successful start until its report has ended, queued time included.
    bool isBusy() const;

    // Message thread: the steps of every report started from now on (the full report's own
    // table until then).
    void setSteps (ReportStepTable table);

    static constexpr int wakeMilliseconds = 200;
    static constexpr int cancelTimeoutMilliseconds = 5000;
    static constexpr int stopTimeoutMilliseconds = 10000;

private:
    class Results;

    std::shared_ptr<Results> results;
    ReportStepTable stepTable;
    OneJobWorker worker;

    JUCE_DECLARE_NON_COPYABLE (Reporter)
};
} // namespace trelka::plugin
