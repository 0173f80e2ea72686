#pragma once

#include <juce_core/juce_core.h>

#include <limits>

namespace trelka::plugin
{
// What the swept harmonics hold at one fundamental for one reading (a harmonic, or THD), where
// its curve may have a gap. NaN where the record holds nothing.
struct HarmonicGapPoint
{
    bool thd = false;        // the THD, whose lowest order is 2 f; else one harmonic
    double lowestHz = 0.0;   // the reading's (lowest) harmonic: k x f for order k, 2 f for THD
    double nyquistHz = 0.0;
    double limitedHz = 0.0;  // what the chart's limit is on: k x f for a harmonic, f for THD
    double drawnToHz = std::numeric_limits<double>::infinity(); // the chart's limit
    double foldedDbc = std::numeric_limits<double>::quiet_NaN(); // a folded product's level, where one left it out
    double floorDb = std::numeric_limits<double>::quiet_NaN();   // the most it can be, where under the floor
    double levelDb = std::numeric_limits<double>::quiet_NaN();   // the reading
};

// Why the reading has no value there, as the pointer says it: "beyond Nyquist" ("no harmonic
// under Nyquist" for THD), "above 18 kHz" (past what the chart draws), "aliased", "under -110.7
// dBc" ("dB" for THD), "float noise"; empty where nothing stands in its way.
juce::String harmonicGapReason (const HarmonicGapPoint& point);
} // namespace trelka::plugin
