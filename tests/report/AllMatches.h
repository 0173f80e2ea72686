#pragma once

#include <juce_core/juce_core.h>

#include <regex>
#include <string>

namespace trelka::test
{
// The first capture group of every match of `pattern` in `text`, in order.
inline juce::StringArray allMatches (const juce::String& text, const std::string& pattern)
{
    juce::StringArray found;
    const auto source = text.toStdString();
    const std::regex expression (pattern);
    for (auto it = std::sregex_iterator (source.begin(), source.end(), expression); it != std::sregex_iterator(); ++it)
        found.add (juce::String::fromUTF8 ((*it)[1].str().c_str()));
    return found;
}
} // namespace trelka::test
