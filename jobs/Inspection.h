#pragma once

#include "engine/SampleRates.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The verdict of one line of the checks or of the analyser's self-verification.
enum class CheckStatus : int
{
    passed = 0,
    failed = 1,
    toKnow = 2,        // a fact worth knowing, not a fault
    information = 3,   // a neutral statement
    notApplicable = 4  // nothing to test
};

struct CheckLine
{
    CheckLine() = default;
    CheckLine (CheckStatus statusToUse, juce::String nameToUse, juce::String detailToUse)
        : status (statusToUse), name (std::move (nameToUse)), detail (std::move (detailToUse))
    {
    }

    CheckStatus status = CheckStatus::notApplicable;
    juce::String name;
    juce::String detail;
};

// One sample rate of the processing-load table; the four vectors run in step.
struct LoadRow
{
    double sampleRate = 0.0;
    std::vector<int> blockSizes;
    std::vector<double> meanPercent;
    std::vector<double> p99Percent;
    std::vector<double> maxPercent;
};

// What one inspector job published; never changed once published.
struct Inspection
{
    int mode = 0; // 0 checks, 1 load, 2 analyser
    juce::String pluginName;
    juce::String error;
    double sampleRate = defaultSampleRate;
    double seconds = 0.0;
    std::vector<CheckLine> lines;
    std::vector<LoadRow> load;
    int id = 0;
};
} // namespace trelka::plugin
