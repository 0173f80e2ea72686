#pragma once

#include "engine/AttackRelease.h"
#include "engine/StaticCurve.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// A step time in ms as the table shows it: "-" when not measured (negative), else one decimal.
juce::String timeText (double ms);

// The static curve as the report gives it: a gain whose output was no level is no level.
trelka::StaticCurve reportedCurve (trelka::StaticCurve curve);

// The step response as the report gives it: the envelope's floor (no output in a window) is no
// level, and so are the settled gains read there; with no output the step times are not
// measured (negative, as the engine marks them).
trelka::AttackRelease reportedSteps (trelka::AttackRelease steps);

// A's or B's object under "dynamics": the static curve and the step response, and last the sine's
// frequency; a step time not measured is null.
juce::var dynamicsToJson (const trelka::StaticCurve& curve, const trelka::AttackRelease& steps);

// The input-output level against a unity line, and the gain against input level.
std::vector<SectionChart> staticCurveCharts (double freqHz, const trelka::StaticCurve& a, const trelka::StaticCurve* b,
                                             const juce::String& subtitle);

// The gain over time around the level steps, over the longer of A's and B's; B's steps are marked
// where they differ from A's.
SectionChart stepChart (double freqHz, const trelka::AttackRelease& a, const trelka::AttackRelease* b, const juce::String& subtitle);

// The sine's frequency, settled gains and step times, a row for A and, with B, one for B.
SectionTable dynamicsTable (const trelka::AttackRelease& a, const trelka::AttackRelease* b);
} // namespace trelka::plugin
