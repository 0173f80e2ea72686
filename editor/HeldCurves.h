#pragma once

#include "jobs/Twin.h"

#include <memory>
#include <vector>

namespace trelka::plugin
{
using HeldResults = std::vector<std::shared_ptr<const Twin::Result>>;

inline constexpr size_t maximumHeldCurves = 6;

// Appends a result to the held list, dropping the oldest beyond six. A missing or failed result
// is never held: false, and the list is unchanged.
bool holdResult (HeldResults& held, std::shared_ptr<const Twin::Result> result);

// The name a curve of the result carries: "H" and its position in the list from 1 (the oldest),
// two blanks and the plug-in's name; "HOLD  " and the name when the result is not in the list.
juce::String heldCurveName (const HeldResults& held, const Twin::Result& result);
} // namespace trelka::plugin
