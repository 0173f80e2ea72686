#pragma once

#include "editor/CurvePlan.h"
#include "engine/FloatNoise.h"

#include <optional>

namespace trelka::plugin
{
// What every curve builder shares: where curves come from and in which order, their names, when
// a curve is worth appending, and the clean-up of levels.

// A result that exists, carries no error text and holds signal from the plug-in
// (noSignalCameOut); no curve is ever drawn from another.
bool isUsable (const Twin::Result* result);

// One result to draw and the style of its curves (ui::Curve::Style).
struct CurveSource
{
    const Twin::Result* result = nullptr;
    int style = ui::Curve::aStyle;
};

// Any measurement kind, for the views that draw whatever carries their record.
inline constexpr std::optional<MeasurementKind> anyKind;

// The results to draw, in the order their curves go into the chart (and its legend): every
// usable held result of the kind, oldest first; then B's when slot B is loaded and its result
// is usable and of the kind; then A's on the same terms, drawn last, on top.
std::vector<CurveSource> gatherCurveSources (const ChartInput& input, std::optional<MeasurementKind> kind);

// A source's curve name: "A  " or "B  " and the plug-in's name, or the held curve's name ("H1  "
// and the name for the oldest held result). The chart's read-out keys a curve by the text up to
// its first blank.
juce::String curveLabel (const HeldResults& held, const CurveSource& source);

bool hasFinitePoint (const ui::Curve& curve);

// Appends the curve when at least one of its points is finite; whether it did.
bool appendCurve (std::vector<ui::Curve>& curves, ui::Curve curve);

// The levels with a gap for every value that is not finite or lies below the floor (the floor
// itself stays).
std::vector<double> dropBelow (std::vector<double> values, double floor);

// The lowest distortion level a curve draws: below it lies only the float noise of the
// arithmetic.
inline constexpr double cleanFloorDb = trelka::floatNoiseDb;

// The levels with a gap for every value that is not finite or lies below cleanFloorDb.
std::vector<double> cleanLevels (std::vector<double> values);

// A default curve of index-aligned values, both cut to the shorter so that nothing reads past
// either.
ui::Curve pointCurve (const juce::String& name, std::vector<double> x, std::vector<double> y);

// The largest finite y of the curves from `first` on, and `atLeast` when none is larger.
double highestPoint (const std::vector<ui::Curve>& curves, double atLeast, size_t first = 0);
// The smallest finite y of one curve, and `atMost` when none is smaller.
double lowestPoint (const ui::Curve& curve, double atMost);

// The rate the frequency axes of a view end at: twin A's when it has a result (usable or not),
// else the processor's, else 48000.
double chartRate (const ChartInput& input);
// The processor's rate, or 48000 before it is prepared.
double processorRate (const ChartInput& input);
} // namespace trelka::plugin
