#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace trelka::plugin
{
// results.json's values. A value that is not finite is written as null (JUCE's void var); a
// no-level mark of -300 dB stays a number.

// An array of the values.
juce::var toJsonArray (const std::vector<double>& values);

// One value.
juce::var toJsonNumber (double value);

// An object with the keys in list order.
juce::var makeJsonObject (const std::vector<std::pair<juce::String, juce::var>>& pairs);

// Writes the value in JUCE's multi-line layout, as UTF-8 without a byte-order mark with CR LF
// line ends, through a temporary sibling. False when it could not be written.
bool writeJsonFile (const juce::File& file, const juce::var& value);
} // namespace trelka::plugin
