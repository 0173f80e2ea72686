/*
 * Checks the search for the first NaN or infinity in an audio buffer and the sentence that reports
 * it. Each case fills 48000 frames with a finite sine, overwrites chosen samples, then compares
 * the position found and its text.
 */
#include "engine/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

struct Placed
{
    int channel;
    int index;
    float value;
};

// The earliest position wins over the lower channel; at one position the lower channel wins.
TEST (NonFinite, TheEarliestSampleIsFoundAndSaidWhereItIs)
{
    struct Case
    {
        const char* name;
        int channels;
        std::vector<Placed> placed;
        // When false, channel, index and text are placeholders that are not compared.
        bool found;
        int channel, index;
        // Time is index / 48000 to three decimals: 100 gives 0.00208, told as 0.002 s, and 47999
        // rounds up to 1.000 s. Channel index 2 is told as channel 3, counting from one.
        const char* text; // at 48 kHz
    };
    const Case cases[] = {
        { "every sample a number", 2, {}, false, 0, 0, nullptr },
        { "a largest finite float", 2, { { 0, 3, std::numeric_limits<float>::max() } }, false, 0, 0, nullptr },
        { "a NaN, left", 2, { { 0, 4800, nan } }, true, 0, 4800, "a NaN in the left channel at sample 4800 (0.100 s)" },
        { "+inf, right, before a NaN on the left", 2, { { 0, 9000, nan }, { 1, 2400, inf } }, true, 1, 2400,
          "an infinity in the right channel at sample 2400 (0.050 s)" },
        { "-inf and a NaN at one position", 2, { { 1, 100, nan }, { 0, 100, -inf } }, true, 0, 100,
          "a negative infinity in the left channel at sample 100 (0.002 s)" },
        { "the last sample of a third channel", 3, { { 2, 47999, nan } }, true, 2, 47999,
          "a NaN in channel 3 at sample 47999 (1.000 s)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> audio (c.channels, 48000);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i));
        // Placed after the sine, which would otherwise overwrite these values.
        for (const auto& p : c.placed)
            audio.setSample (p.channel, p.index, p.value);

        const auto found = trelka::firstNonFinite (audio);
        EXPECT_EQ (found.found, c.found);
        // Leaves before the text comparison, as text is null in these cases.
        if (! c.found)
            continue;
        EXPECT_EQ (found.channel, c.channel);
        EXPECT_EQ (found.index, c.index);
        EXPECT_EQ (trelka::nonFiniteText (found, 48000.0), c.text);
    }
}
} // namespace
