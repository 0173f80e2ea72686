/*
 * Checks how a reference parameter turns plain values in dB or Hz into the normalised 0 to 1 value
 * it holds, and how it reads and writes them as text. One range is linear, the other skewed. The
 * expected fractions are worked out by hand, so the mapping is tested against arithmetic and not
 * against itself.
 */
#include "references/ReferenceParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
trelka::ReferenceParameter makeGain (float plainDefault)
{
    return { "gain", "Gain", "dB", { -60.0f, 24.0f }, plainDefault };
}

TEST (ReferenceParameter, DefaultIsClampedAndNormalised)
{
    struct Case { float plain, normalised; };
    // The range is 84 dB wide and starts at -60, so a plain p becomes (p + 60) / 84; 100 is first
    // cut to 24 and so gives 1.
    const Case cases[] = { { 0.0f, 60.0f / 84.0f }, { -60.0f, 0.0f }, { 100.0f, 1.0f }, { -1000.0f, 0.0f } };
    for (const auto& c : cases)
    {
        auto parameter = makeGain (c.plain);
        EXPECT_FLOAT_EQ (parameter.getDefaultValue(), c.normalised) << c.plain;
        EXPECT_FLOAT_EQ (parameter.getValue(), c.normalised) << c.plain;
    }
}

TEST (ReferenceParameter, ValuesOutsideTheRangeAreClampedAndNaNIsIgnored)
{
    auto parameter = makeGain (0.0f);
    parameter.setValue (1.5f);
    EXPECT_EQ (parameter.getValue(), 1.0f);
    parameter.setValue (-0.5f);
    EXPECT_EQ (parameter.getValue(), 0.0f);
    // 0.25 is neither a range end nor the default of 60 / 84, so a NaN that reset the value would
    // show.
    parameter.setValue (0.25f);
    parameter.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (parameter.getValue(), 0.25f);

    EXPECT_EQ (parameter.getValueForText ("100"), 1.0f);
    EXPECT_EQ (parameter.getValueForText ("-100"), 0.0f);
    EXPECT_FLOAT_EQ (parameter.getValueForText ("-18"), 42.0f / 84.0f);
    // Text that is no number reads as 0 dB, also the text JUCE would read as a NaN.
    EXPECT_FLOAT_EQ (parameter.getValueForText ("loud"), 60.0f / 84.0f);
    EXPECT_FLOAT_EQ (parameter.getValueForText ("nan"), 60.0f / 84.0f);
}

TEST (ReferenceParameter, TextsNameAndLabel)
{
    // The frequency range's skew puts 1000 Hz at mid-travel of 20 Hz to 20 kHz.
    const trelka::ReferenceParameter frequency ("freq", "Frequency", "Hz",
                                                { 20.0f, 20000.0f, 0.0f, std::log (0.5f) / std::log (980.0f / 19980.0f) },
                                                440.0f);
    // The length argument does not shorten a value: a limit of 2 still gives 20000.000, whereas
    // getName cuts at 4 characters.
    EXPECT_EQ (frequency.getText (0.5f, 100), "1000.000");
    EXPECT_EQ (frequency.getText (1.0f, 2), "20000.000");
    EXPECT_EQ (frequency.getName (4), "Freq");
    EXPECT_EQ (frequency.getName (100), "Frequency");
    EXPECT_EQ (frequency.getLabel(), "Hz");
    EXPECT_EQ (frequency.getParameterID(), "freq");
    EXPECT_NEAR (frequency.getPlainValue(), 440.0f, 1e-3f);
}
} // namespace
