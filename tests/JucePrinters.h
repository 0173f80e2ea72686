#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Lets GoogleTest show JUCE strings and string lists as text in failure messages.
namespace juce
{
inline void PrintTo (const String& text, std::ostream* out)
{
    *out << '"' << text << '"';
}

inline void PrintTo (const StringArray& list, std::ostream* out)
{
    *out << "{ \"" << list.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce
