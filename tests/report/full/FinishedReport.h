#pragma once

#include "tests/report/JsonReading.h"
#include "tests/report/reporter/ReportBench.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace trelka::test
{
// One whole report, made through the report thread with its own steps, of a processor whose
// slot A holds `pluginA` and slot B `pluginB` (none when empty), at `sampleRate` with blocks of
// 512 samples, with the program material `programFile` when one is given. Its console output
// and results.json are kept for the checks.
struct FinishedReport
{
    FinishedReport (const juce::String& pluginA, const juce::String& pluginB, double sampleRate,
                    const juce::File& programFile = {});

    const juce::File& folder() const { return report->folder; }

    // The charts the report wrote, in name order.
    juce::StringArray pngNames() const;

    // The page's text.
    juce::String page() const { return report->page.loadFileAsString(); }

    // The page's h2 headings and its images, in page order.
    juce::StringArray headings() const;
    juce::StringArray images() const;

    // Prints how long each step took (from the status texts the bench saw), the whole report
    // and the process's peak memory.
    void printFigures (const juce::String& name) const;

    ReportBench bench;
    std::shared_ptr<const plugin::Report> report; // null when none came
    juce::String console;
    juce::var results; // results.json parsed; void when it is missing or does not parse
};
} // namespace trelka::test
