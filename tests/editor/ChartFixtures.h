/*
 * Builds plan inputs from hand-made results and looks into the plans that come back, so a test can
 * check curves and axes without running a measurement. A test passes results from makeResult
 * through twoSlots to a planner, then reads the plan with namesOf, findCurve and expectAxis.
 */
#pragma once

// What the chart plan tests share: results made by hand and the names of planned curves.

#include "editor/CurvePlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace trelka::test
{
// NaN compares unequal even to itself, so test for it with std::isnan, not ==.
inline constexpr double gap = std::numeric_limits<double>::quiet_NaN();

using ResultPtr = std::shared_ptr<plugin::Twin::Result>;

inline ResultPtr makeResult (const juce::String& plugIn, int kind, double rate = 48000.0)
{
    auto result = std::make_shared<plugin::Twin::Result>();
    result->pluginName = plugIn;
    result->settings.kind = static_cast<plugin::MeasurementKind> (kind);
    result->sampleRate = rate;
    return result;
}

inline std::vector<juce::String> namesOf (const std::vector<ui::Curve>& curves)
{
    std::vector<juce::String> names;
    for (const auto& curve : curves)
        names.push_back (curve.name);
    return names;
}

// The pointer refers into plan.curves, so the plan must outlive it; the first of equal names wins,
// and nullptr means none matched.
inline const ui::Curve* findCurve (const plugin::CurvePlan& plan, const juce::String& name)
{
    for (const auto& curve : plan.curves)
        if (curve.name == name)
            return &curve;
    return nullptr;
}

// Slots A and B loaded with the results given (either may be empty).
inline plugin::ChartInput twoSlots (int tab, ResultPtr a, ResultPtr b = nullptr)
{
    plugin::ChartInput input;
    input.tab = plugin::tabFromValue (tab);
    input.slotALoaded = true;
    // Read before b is moved from below, which would leave it null. Slot A counts as loaded even
    // when a is null.
    input.slotBLoaded = b != nullptr;
    input.resultA = std::move (a);
    input.resultB = std::move (b);
    input.sampleRate = 48000.0;
    input.blockSize = 512;
    return input;
}

inline void expectAxis (const std::optional<ui::Chart::Axis>& axis, int scale, double min, double max, const juce::String& unit,
                        int decimals)
{
    // A missing axis ends only this helper, before the dereferences below; the calling test
    // carries on.
    ASSERT_TRUE (axis.has_value());
    EXPECT_EQ (axis->scale, scale);
    EXPECT_NEAR (axis->min, min, 1e-9);
    EXPECT_NEAR (axis->max, max, 1e-9);
    EXPECT_EQ (axis->unit, unit);
    EXPECT_EQ (axis->decimals, decimals);
}
} // namespace trelka::test
