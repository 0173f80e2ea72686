#pragma once

#include <juce_graphics/juce_graphics.h>

namespace trelka
{
// The dashes of a path's line, each of its sub-paths dashed on its own: JUCE's own dashing runs
// on from the end of one sub-path to the start of the next, and so draws a line across every gap
// a curve leaves.
juce::Path dashedStroke (const juce::Path& path, const juce::PathStrokeType& stroke, const float* dashes, int numDashes);
} // namespace trelka
