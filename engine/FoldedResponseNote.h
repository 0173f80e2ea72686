#pragma once

#include "engine/FrequencyResponse.h"

#include <juce_core/juce_core.h>

namespace trelka
{
// What is said of a response that folded products crossing its arrival may move (its foldedDb),
// by the closest of them to it and the lowest frequency: "folded products, up to 8 dB under it,
// move the response from 3.89 kHz" ("9 dB over it" where they stand above it); empty where none do.
juce::String foldedResponseNote (const FrequencyResponse& response);
} // namespace trelka
