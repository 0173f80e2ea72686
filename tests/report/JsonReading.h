#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace trelka::test
{
// Reading results.json back, as a script would.

// The keys of a JSON object in their order; none for anything else.
inline juce::StringArray jsonKeys (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// A JSON array of numbers, null read as NaN.
inline std::vector<double> jsonNumbers (const juce::var& array)
{
    std::vector<double> numbers;
    if (const auto* values = array.getArray())
        for (const auto& value : *values)
            numbers.push_back (value.isVoid() ? std::nan ("") : static_cast<double> (value));
    return numbers;
}

// Whether two JSON values are the same document: objects with the same keys in the same order,
// arrays alike element by element, numbers of the same value (JSON has one kind of number: 100
// and 100.0 are the same), null only where the other is null.
inline bool sameJson (const juce::var& a, const juce::var& b)
{
    if (a.isObject() || b.isObject())
    {
        if (jsonKeys (a) != jsonKeys (b))
            return false;
        for (const auto& key : jsonKeys (a))
            if (! sameJson (a[juce::Identifier (key)], b[juce::Identifier (key)]))
                return false;
        return true;
    }
    if (a.isArray() || b.isArray())
    {
        if (! a.isArray() || ! b.isArray() || a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (! sameJson (a[i], b[i]))
                return false;
        return true;
    }
    if (a.isVoid() || b.isVoid())
        return a.isVoid() && b.isVoid();
    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.toString() == b.toString();
    return static_cast<double> (a) == static_cast<double> (b);
}
} // namespace trelka::test
