/*
 * The count's own digits go in front of the wording chosen for it; 0 and -1 both take `many`.
 */
#include "platform/CountText.h"

namespace trelka
{
juce::String agreeing (juce::int64 count, const juce::String& one, const juce::String& many)
{
    return count == 1 ? one : many;
}

juce::String countText (juce::int64 count, const juce::String& one, const juce::String& many)
{
    return juce::String (count) + " " + agreeing (count, one, many);
}
} // namespace trelka
