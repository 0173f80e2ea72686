#pragma once

#include "processor/TrelkaProcessor.h"
#include "tests/TestAccess.h"
#include "report/Reporter.h"
#include "tests/ScratchFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

using trelka::plugin::TestAccess;

namespace trelka::test
{
// The bench as the export menu drives a report: a processor whose slots hold built-in
// references ("builtin:gain:-6") or the project's VST3 test plug-ins ("vst3:TrelkaTestHang"),
// its report thread, and a scratch folder for the reports. Waiting runs the message loop, which
// the report thread needs to prepare its copies, and notes every status text seen.
struct ReportBench
{
    ReportBench();

    // Loads slot 0 (A) or 1 (B), under another name when one is given; false (with a test
    // failure) when it cannot.
    bool load (int slot, const juce::String& plugin, const juce::String& name = {});

    // Starts a report of slot A, and of slot B when it holds a plug-in, at 48 kHz (or the rate
    // given) and blocks of 512 samples into the scratch folder.
    bool start (juce::String& error, std::shared_ptr<const plugin::ProgramAudio> audio = nullptr, double sampleRate = 48000.0);

    // Runs the message loop until a report with an id above `lastId` is published, at most
    // `milliseconds`; null when none came.
    std::shared_ptr<const plugin::Report> waitForReport (int lastId, int milliseconds = 60000);

    // Runs the message loop until `condition` holds, at most `milliseconds`; true if it did.
    bool pumpUntil (const std::function<bool()>& condition, int milliseconds);

    plugin::Reporter& reporter() { return TestAccess::reporter (*processor); }

    // Notes a status text and when it was first seen.
    void noteStatus (const juce::String& status);

    std::unique_ptr<plugin::TrelkaProcessor> processor;
    ScratchFolder reports { "trelka-reports" };
    juce::StringArray statusesSeen; // in the order first seen, "" included
    std::vector<double> statusSeenAt; // when each was first seen, in seconds of the steady clock
};

// The report folders under `parent`, oldest name first.
juce::Array<juce::File> reportFolders (const juce::File& parent);
} // namespace trelka::test
