#include "ui/ConicFill.h"

#include <gtest/gtest.h>

namespace
{
using trelka::ui::ColourStop;
using trelka::ui::conicColourAt;

TEST (ConicFill, ColourBetweenStops)
{
    const juce::Colour black (0xff000000), grey (0xff808080), white (0xffffffff);
    const std::vector<ColourStop> stops { { 0.0f, black }, { 0.5f, white }, { 0.75f, grey } };
    const struct
    {
        float t;
        juce::uint8 level;
    } cases[] = {
        { 0.0f, 0x00 },
        { 0.25f, 0x80 }, // halfway from black to white
        { 0.5f, 0xff },
        { 0.625f, 0xc0 }, // halfway from white to grey: (255 + 128) / 2, rounded up
        { 0.75f, 0x80 },
        { 0.9f, 0x80 }, // beyond the last stop
    };
    for (const auto& c : cases)
        EXPECT_NEAR (conicColourAt (stops, c.t).getRed(), c.level, 1) << c.t;

    // Stops at one position do not divide by zero.
    const std::vector<ColourStop> step { { 0.0f, black }, { 0.5f, black }, { 0.5f, white }, { 1.0f, white } };
    EXPECT_EQ (conicColourAt (step, 0.49f), black);
    EXPECT_EQ (conicColourAt (step, 0.51f), white);
    EXPECT_EQ (conicColourAt ({ { 0.3f, grey } }, 0.1f), grey);
}

TEST (ConicFill, ColoursTheEllipseByAngle)
{
    // Black from twelve o'clock to six, white from six back to twelve (clockwise).
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        trelka::ui::fillConicEllipse (g, { 0.0f, 0.0f, 40.0f, 40.0f }, 0.0f,
                                      { { 0.0f, juce::Colours::black }, { 0.499f, juce::Colours::black },
                                        { 0.501f, juce::Colours::white }, { 1.0f, juce::Colours::white } });
    }
    // Each one-degree segment is thinner than a pixel here, and their antialiased edges add up to
    // a little less than full cover: about 1 - e^-1.6 of it.
    const auto right = image.getPixelAt (30, 20), left = image.getPixelAt (9, 20);
    EXPECT_EQ (right.getBrightness(), 0.0f);
    EXPECT_EQ (left.getBrightness(), 1.0f);
    EXPECT_GE (right.getAlpha(), 0xc0);
    EXPECT_GE (left.getAlpha(), 0xc0);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0); // outside the ellipse
}
} // namespace
