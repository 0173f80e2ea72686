#pragma once

#include "platform/SpawnedProcess.h"

// Runs a program to its end and gives its exit code (128 + the signal for a death by signal),
// or -1 when it did not start or was still running after timeoutMs (it is then killed).
inline int runToEnd (const juce::String& program, const juce::StringArray& arguments, int timeoutMs = 10000)
{
    trelka::SpawnedProcess process;
    auto all = arguments;
    all.insert (0, program);
    if (! process.start (all) || ! process.waitForEnd (timeoutMs))
        return -1;

    return process.getExitCode();
}
