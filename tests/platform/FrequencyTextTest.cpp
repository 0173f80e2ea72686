/*
 * Checks the text of a frequency with and without its unit: from 1000 up, the value is shown in
 * thousands with a k.
 */
#include "platform/FrequencyText.h"

#include <gtest/gtest.h>

namespace
{
using trelka::frequencyText;

TEST (FrequencyText, AxisAndReadoutForms)
{
    // 1000.0000004 has to read as a plain 1k: so small a residue must not bring out decimals as in
    // 1.50k.
    const struct
    {
        double value;
        const char* bare;
        const char* withUnit;
    } cases[] = {
        { 20.0, "20", "20 Hz" },
        { 62.5, "62.5", "62.5 Hz" },
        { 1000.0, "1k", "1 kHz" },
        { 1000.0000004, "1k", "1 kHz" },
        { 1500.0, "1.50k", "1.50 kHz" },
        { 12500.0, "12.5k", "12.5 kHz" },
        { 20000.0, "20k", "20 kHz" },
        { 0.5, "0.5", "0.5 Hz" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (frequencyText (c.value, false), c.bare) << c.value;
        EXPECT_EQ (frequencyText (c.value, true), c.withUnit) << c.value;
    }
}
} // namespace
