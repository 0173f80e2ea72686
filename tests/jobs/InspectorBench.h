#pragma once

#include "InspectedPlugins.h"
#include "jobs/Inspection.h"
#include "processor/TrelkaProcessor.h"

#include <memory>

namespace trelka::test
{
// The bench as the user interface drives it: a processor whose slot A holds a built-in
// reference ("builtin:gain:0"), one of the project's VST3 test plug-ins ("vst3:Name") or a
// fixture ("inspected:spin"), and its inspector, whose results are waited for while the message
// loop runs.
struct InspectorBench
{
    InspectorBench();

    // Loads slot A; false (with a test failure) when it cannot.
    bool load (const juce::String& plugin);

    // How long a test waits for a job: the inspector's thread runs at low priority, and a job
    // that renders in real time (the load table) takes many times longer when it waits for a core.
    static constexpr int generousMilliseconds = 300000;

    // Starts a job and waits until it has ended; the mode's newest result, or null on a
    // refused start (see `error`) or when nothing new was published in the generous time.
    std::shared_ptr<const plugin::Inspection> run (int mode, double rate = 48000.0, int block = 512);

    // Runs the message loop until the inspector is idle, at most `milliseconds`; true if it is.
    // Notes every status text seen meanwhile.
    bool waitUntilIdle (int milliseconds = generousMilliseconds);

    plugin::TrelkaProcessor processor;
    InspectedFormat* fixtures; // owned by the processor's format manager
    juce::String error;
    juce::StringArray statusesSeen;
};
} // namespace trelka::test
