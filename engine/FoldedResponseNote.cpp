/*
 * Scans the grid once for the highest finite folded level and the lowest frequency holding one,
 * which may be different points, and words both as one phrase.
 */
#include "engine/FoldedResponseNote.h"

#include "platform/FrequencyText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka
{
juce::String foldedResponseNote (const FrequencyResponse& response)
{
    auto lowestHz = std::numeric_limits<double>::infinity();
    auto closest = -std::numeric_limits<double>::infinity();
    // foldedDb may be empty beside a full freq; the shorter size then skips the loop.
    for (size_t j = 0; j < std::min (response.freq.size(), response.foldedDb.size()); ++j)
        if (std::isfinite (response.foldedDb[j]))
        {
            lowestHz = std::min (lowestHz, response.freq[j]);
            closest = std::max (closest, response.foldedDb[j]);
        }
    if (! std::isfinite (lowestHz))
        return {};
    // The sign is tested after rounding: -7.6 reads "8 dB under it", 0.3 "0 dB under it".
    const auto db = std::lround (closest);
    return "folded products, up to " + juce::String (std::abs (db)) + (db > 0 ? " dB over it" : " dB under it") + ", move the response from "
           + frequencyText (lowestHz, true);
}
} // namespace trelka
