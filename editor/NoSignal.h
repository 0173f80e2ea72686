#pragma once

#include "jobs/Twin.h"

#include <array>

namespace trelka::plugin
{
// What the bench says of a slot (0 A, 1 B) whose plug-in gave no signal back in its twin's last
// measurement: "A: no signal came out", and of an instrument "A: no signal came out (an
// instrument needs notes)".
juce::String noSignalText (int slot, bool instrument);

// Those texts for the loaded slots, A first, whose results carry no error but no signal from the
// plug-in either (noSignalCameOut).
juce::StringArray silentSlotTexts (const std::array<bool, 2>& loaded,
                                   const std::array<const Twin::Result*, 2>& results);
} // namespace trelka::plugin
