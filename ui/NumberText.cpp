#include "ui/NumberText.h"

#include "platform/NumberText.h"

#include <cmath>

namespace trelka::ui
{
namespace
{
// The text of a number that rounded to zero ("0.00", "-0.00").
bool readsZero (const juce::String& text)
{
    return text.trimCharactersAtStart ("-").containsOnly ("0.");
}
} // namespace

juce::String decimalText (double x, int d)
{
    const auto text = juce::String (x, juce::jmax (1, d));
    // JUCE keeps the minus of a small negative value that rounds to zero; a zero read here has none.
    return readsZero (text) ? text.trimCharactersAtStart ("-") : text;
}

juce::String signedText (double value, const juce::String& number)
{
    return value > 0.0 ? "+" + number : number;
}

juce::String wholeText (double x)
{
    if (! std::isfinite (x))
        return "-";
    return juce::String (static_cast<juce::int64> (std::llround (x)));
}

juce::String significantText (double x, int n)
{
    if (! std::isfinite (x) || x == 0.0)
        return wholeText (x);
    const auto decimals = significantDecimals (x, n);
    return decimals > 0 ? decimalText (x, decimals) : wholeText (x);
}
} // namespace trelka::ui
