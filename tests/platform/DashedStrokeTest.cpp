// Dashes of a line with gaps: ink only along its sub-paths, never across a gap between them.

#include "platform/DashedStroke.h"

#include <gtest/gtest.h>

namespace
{
// The columns of a 200 x 40 image that hold ink after filling the path in black on white.
std::vector<bool> inkedColumns (const juce::Path& path)
{
    juce::Image image (juce::Image::RGB, 200, 40, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.fillPath (path);
    }
    std::vector<bool> inked (200, false);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                inked[(size_t) x] = true;
    return inked;
}

TEST (DashedStroke, AGapBetweenSubPathsStaysEmpty)
{
    // Two runs of a curve at y 20, from 10 to 50 and from 150 to 190, with a gap between.
    struct Case
    {
        const char* what;
        float from, to; // of the first run; the second is 150 .. 190
    };
    const Case cases[] = {
        { "a run ending inside a dash", 10.0f, 50.0f },
        { "a run ending inside a space", 10.0f, 46.0f },
        { "a run of one segment", 40.0f, 44.0f },
    };
    const float dashes[] = { 4.0f, 4.0f };
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Path path;
        path.startNewSubPath (c.from, 20.0f);
        path.lineTo (c.to, 20.0f);
        path.startNewSubPath (150.0f, 20.0f);
        path.lineTo (170.0f, 22.0f);
        path.lineTo (190.0f, 20.0f);

        const auto inked = inkedColumns (trelka::dashedStroke (path, stroke, dashes, 2));
        for (int x = static_cast<int> (c.to) + 2; x < 148; ++x)
            EXPECT_FALSE (inked[(size_t) x]) << "ink across the gap at x " << x;
        // Each run is dashed: ink at its start, and a space one dash in.
        EXPECT_TRUE (inked[(size_t) c.from + 1]);
        EXPECT_TRUE (inked[151]);
        EXPECT_FALSE (inked[155]);
    }
}
} // namespace
