/*
 * Writes kilohertz to three decimals and strips zeros back to the point: 100000 becomes 100.000,
 * then 100.
 */
#include "engine/RateText.h"

namespace trelka
{
juce::String rateText (double hz)
{
    auto text = juce::String (hz / 1000.0, 3);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text + " kHz";
}
} // namespace trelka
