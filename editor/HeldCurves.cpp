/*
 * Keeps a bounded list of finished results, oldest first, and names curves by their place in it,
 * so dropping the oldest turns H2 into H1.
 */
#include "editor/HeldCurves.h"

namespace trelka::plugin
{
bool holdResult (HeldResults& held, std::shared_ptr<const Twin::Result> result)
{
    if (result == nullptr || result->message.isNotEmpty())
        return false;
    held.push_back (std::move (result));
    while (held.size() > maximumHeldCurves)
        held.erase (held.begin());
    return true;
}

juce::String heldCurveName (const HeldResults& held, const Twin::Result& result)
{
    // Matched by address, not content: an equal copy of a held result is named HOLD.
    for (size_t i = 0; i < held.size(); ++i)
        if (held[i].get() == &result)
            return "H" + juce::String (static_cast<int> (i) + 1) + "  " + result.pluginName;
    return "HOLD  " + result.pluginName;
}
} // namespace trelka::plugin
