#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace trelka
{
// The references a user can load into a slot, each a spec and a one-line description, in the
// order the browser lists them. A new list on every call.
std::vector<std::pair<juce::String, juce::String>> builtinReferences();
} // namespace trelka
