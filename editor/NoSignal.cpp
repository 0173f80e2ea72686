/*
 * Words the notice for a slot whose plug-in gave no signal, and gathers those notices for A and B.
 */
#include "editor/NoSignal.h"

#include "jobs/TwinMeasurement.h"

namespace trelka::plugin
{
juce::String noSignalText (int slot, bool instrument)
{
    return juce::String (slot == 0 ? "A" : "B") + ": no signal came out" + (instrument ? " (an instrument needs notes)" : "");
}

juce::StringArray silentSlotTexts (const std::array<bool, 2>& loaded, const std::array<const Twin::Result*, 2>& results)
{
    juce::StringArray texts;
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto* result = results[static_cast<size_t> (slot)];
        // The null test must come before the reads of the result. A result with an error message
        // is passed over, so silence is told only of measurements without one.
        if (loaded[static_cast<size_t> (slot)] && result != nullptr && result->message.isEmpty()
            && noSignalCameOut (*result))
            texts.add (noSignalText (slot, result->instrument));
    }
    return texts;
}
} // namespace trelka::plugin
