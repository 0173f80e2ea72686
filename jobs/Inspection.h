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

// What slot A and the bench were at: a result made at another stamp was made at settings the
// slot no longer has.
struct SettingsStamp
{
    juce::uint32 slotSerial = 0; // the slot's instance (HostedSlot::getSerial)
    int settingsChanges = 0;     // its count of changed settings (HostedSlot::getSettingsChanges)
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;

    bool operator== (const SettingsStamp&) const noexcept = default;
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
    SettingsStamp madeAt; // checks and load: what slot A and the bench were at when it started
    int id = 0;
};
} // namespace trelka::plugin
