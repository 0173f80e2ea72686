#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace trelka::plugin
{
// Writes `target` through a hidden temporary sibling: `write` fills the temporary file, which
// then takes the target's place in one rename. A reader never finds a half-written file, and a
// failed write leaves whatever stood there before. Makes the parent folder. False when the
// folder cannot be made, `write` fails, or the target is a folder (never removed for a file).
bool replaceFile (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write);

// Replaces `target` with the text as UTF-8 without a byte-order mark, every line end written
// as CR LF.
bool replaceWithCrLfText (const juce::File& target, const juce::String& text);
} // namespace trelka::plugin
