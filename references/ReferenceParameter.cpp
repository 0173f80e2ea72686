#include "references/ReferenceParameter.h"

#include "platform/NumberText.h"

#include <cmath>

namespace trelka
{
ReferenceParameter::ReferenceParameter (const juce::String& parameterId, const juce::String& parameterName,
                                        const juce::String& unitLabel, juce::NormalisableRange<float> valueRange,
                                        float plainDefault)
    : id (parameterId),
      name (parameterName),
      label (unitLabel),
      range (valueRange),
      defaultValue (range.convertTo0to1 (juce::jlimit (range.start, range.end, plainDefault))),
      value (defaultValue)
{
}

float ReferenceParameter::getValue() const
{
    return value.load();
}

void ReferenceParameter::setValue (float newValue)
{
    // A NaN from a damaged saved state or a host would poison every coefficient made from it.
    if (std::isnan (newValue))
        return;

    value.store (juce::jlimit (0.0f, 1.0f, newValue));
}

float ReferenceParameter::getDefaultValue() const
{
    return defaultValue;
}

juce::String ReferenceParameter::getName (int maximumStringLength) const
{
    return name.substring (0, maximumStringLength);
}

juce::String ReferenceParameter::getLabel() const
{
    return label;
}

juce::String ReferenceParameter::getText (float normalisedValue, int) const
{
    return juce::String (range.convertFrom0to1 (normalisedValue), 3);
}

float ReferenceParameter::getValueForText (const juce::String& text) const
{
    // "nan" reads as a NaN, which no clamp can bring into the range: like any other text that
    // is not a number it reads as 0. Typed text is read without JUCE's overflowing reader.
    const auto plain = static_cast<float> (readDouble (text));
    return range.convertTo0to1 (juce::jlimit (range.start, range.end, std::isnan (plain) ? 0.0f : plain));
}

juce::String ReferenceParameter::getParameterID() const
{
    return id;
}

float ReferenceParameter::getPlainValue() const
{
    return range.convertFrom0to1 (value.load());
}
} // namespace trelka
