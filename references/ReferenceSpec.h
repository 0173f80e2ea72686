#pragma once

#include "references/ReferenceProcessor.h"

#include <memory>

namespace trelka
{
// Makes the reference a spec names ("peak:1000:1:6", without "builtin:"). Empty when the kind
// is unknown, the spec is not valid UTF-8 (shown with U+FFFD in the error text) or the
// processor's memory cannot be had; the error text then says which, and is left as it was on
// success. Safe on any thread.
std::unique_ptr<ReferenceProcessor> parseReferenceSpec (const juce::String& spec, juce::String& error);

// Fills a description for a "builtin:" identifier; false, leaving it untouched, when the
// identifier is not one or names no reference.
bool describeReference (const juce::String& identifier, juce::PluginDescription& description);
} // namespace trelka
