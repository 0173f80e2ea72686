/*
 * Turns numbers and key lists into JUCE vars and writes the finished tree as JSON text.
 */
#include "report/ReportJson.h"

#include "report/FileReplacement.h"

#include <cmath>

namespace trelka::plugin
{
juce::var toJsonArray (const std::vector<double>& values)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (static_cast<int> (values.size()));
    // A non-finite value keeps its place: {1, NaN, 3} becomes [1, null, 3], so indices still match
    // arrays of the same length.
    for (const auto value : values)
        array.add (toJsonNumber (value));
    return array;
}

juce::var toJsonNumber (double value)
{
    return std::isfinite (value) ? juce::var (value) : juce::var();
}

juce::var makeJsonObject (const std::vector<std::pair<juce::String, juce::var>>& pairs)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    // A repeated key overwrites the earlier value.
    for (const auto& [key, value] : pairs)
        object->setProperty (juce::Identifier (key), value);
    return juce::var (object.get());
}

bool writeJsonFile (const juce::File& file, const juce::var& value)
{
    // The 6 caps the decimals written for a number.
    return replaceWithCrLfText (file, juce::JSON::toString (value, false, 6));
}
} // namespace trelka::plugin
