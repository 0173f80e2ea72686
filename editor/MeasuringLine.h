#pragma once

#include "jobs/Twin.h"

#include <array>
#include <optional>

namespace trelka::plugin
{
// A twin's job as the status block tells it: what it measures, and for how long so far.
struct MeasuringJob
{
    Twin::Settings settings;
    bool refined = false;
    double seconds = 0.0;
};

// A job shorter than this comes and goes without a word: LIVE measures at every move of a
// control, and a line for each would only flicker.
inline constexpr double measuringToldAfterSeconds = 1.0;

// The twin's running job as a MeasuringJob at the time nowMs (on juce::Time::getMillisecondCounter);
// empty without one.
std::optional<MeasuringJob> measuringJob (const std::optional<Twin::Running>& running, juce::uint32 nowMs);

// What the twins of A and B are measuring now, in the status block's words: "MEASURING A AND B:
// REFINED RESPONSE  -  12 S"; empty while neither has run for measuringToldAfterSeconds.
juce::String measuringLine (const std::array<std::optional<MeasuringJob>, 2>& jobs);
} // namespace trelka::plugin
