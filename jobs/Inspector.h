#pragma once

#include "jobs/Inspection.h"
#include "jobs/InspectionJob.h"
#include "jobs/OneJobWorker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace trelka::plugin
{
class HostedSlot;

// The worker that inspects slot A's plug-in on fresh instances of its own, one job at a time:
// mode 0 the eleven checks, mode 1 the processing-load table, mode 2 the analyser's
// self-verification (no plug-in needed). Each mode keeps its latest published result. A job
// that hangs in its plug-in is given up with its thread (see OneJobWorker) and published as an
// error saying so.
class Inspector
{
public:
    Inspector();
    ~Inspector();

    // Message thread. Cancels the running job, makes the new job's instances from slot A (with
    // its state and automatable parameter values) and queues it. False, with `error` written,
    // when there is no plug-in in slot A or an instance cannot be made.
    bool start (int mode,
                HostedSlot* slotA,
                juce::AudioPluginFormatManager& formats,
                double sampleRate,
                int blockSize,
                juce::String& error);

    // Message thread; empty until the mode's first result.
    std::shared_ptr<const Inspection> getResult (int mode) const;
    juce::String getStatus() const;

    // True from a successful start until its job has ended, queued time included.
    bool isBusy() const;

    // What slot A and the bench are at now, as a result made at them records it (see
    // Inspection::madeAt); the rate and block size those the start call would be given. Message thread.
    static SettingsStamp stampOf (const HostedSlot& slotA, double sampleRate, int blockSize);

    static constexpr int wakeMilliseconds = 200;
    static constexpr int cancelTimeoutMilliseconds = 5000;
    static constexpr int stopTimeoutMilliseconds = 10000;

private:
    class Results;

    std::shared_ptr<Results> results;
    OneJobWorker worker;

    JUCE_DECLARE_NON_COPYABLE (Inspector)
};
} // namespace trelka::plugin
