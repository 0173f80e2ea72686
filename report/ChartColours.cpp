/*
 * Holds the fixed colours of the report's charts and turns three kinds of number into a colour: a
 * series index, a harmonic order and a level. The two tables are static locals inside functions,
 * so a caller cannot reach one before it is built, and they are only read afterwards. Any index,
 * order or level gives a colour; values outside the expected range wrap, share the grey or clamp.
 */
#include "report/ChartColours.h"

#include <array>
#include <cmath>

namespace trelka::plugin
{
const juce::Colour chartBackground { 0xff0f1216 };
const juce::Colour chartPanelColour { 0xff151a21 };
const juce::Colour chartGridColour { 0xff2d3540 };
const juce::Colour chartMinorGridColour { 0xff1f252e };
const juce::Colour chartLabelColour { 0xffc9ced6 };
const juce::Colour chartDimColour { 0xff8a929e };
const juce::Colour chartTitleColour { 0xfff0f2f5 };

namespace
{
// Built on first use; C++ makes that safe when several report threads race for it.
const std::array<juce::Colour, 10>& palette()
{
    static const std::array<juce::Colour, 10> colours {
        juce::Colour (0xffff8a3d), juce::Colour (0xff3ec7ff), juce::Colour (0xffffd23f), juce::Colour (0xffb07cff),
        juce::Colour (0xff5ee38b), juce::Colour (0xffff5d73), juce::Colour (0xffe8ecf1), juce::Colour (0xff9aa4b2),
        juce::Colour (0xff2fe0c8), juce::Colour (0xfff07cd8),
    };
    return colours;
}

// Eight samples of the inferno colour map, darkest first.
const std::array<juce::Colour, 8>& infernoStops()
{
    static const std::array<juce::Colour, 8> stops {
        juce::Colour (0xff000004), juce::Colour (0xff280b54), juce::Colour (0xff65156e), juce::Colour (0xff9f2a63),
        juce::Colour (0xffd44842), juce::Colour (0xfff57d15), juce::Colour (0xfffac127), juce::Colour (0xfffcffa4),
    };
    return stops;
}
} // namespace

juce::Colour seriesColour (int index)
{
    const auto size = static_cast<int> (palette().size());
    // In C++ the remainder keeps the sign of the dividend, so a second step brings negative
    // indices into range: -1 % 10 is -1, and (-1 + 10) % 10 is 9, the last colour.
    return palette()[static_cast<size_t> (((index % size) + size) % size)];
}

juce::Colour orderColour (int order)
{
    switch (order)
    {
        case 1: return juce::Colour (0xffe8ecf1);
        case 2: return juce::Colour (0xffff8a3d);
        case 3: return juce::Colour (0xffffd23f);
        case 4: return juce::Colour (0xff5ee38b);
        case 5: return juce::Colour (0xff3ec7ff);
        case 6: return juce::Colour (0xffb07cff);
        case 7: return juce::Colour (0xffff5d73);
        default: return juce::Colour (0xff9aa4b2);
    }
}

juce::Colour infernoColour (float level, float floor, float top)
{
    // Scaled before dividing, so that a level on a stop lands on it exactly.
    auto t = std::isnan (level) ? 0.0 : (static_cast<double> (level) - floor) * 7.0 / (static_cast<double> (top) - floor);
    // A level equal to both ends of a range without width gives 0 / 0, which also ends up at the
    // darkest stop.
    t = std::isnan (t) ? 0.0 : juce::jlimit (0.0, 7.0, t); // infinities clamp to an end
    // Held at 6 so that stop k + 1 exists: the top level has t = 7 and becomes k = 6 with a share
    // of 1. From -100 to 0, a level of -50 gives t = 3.5, halfway between stops 3 and 4.
    const auto k = juce::jmin (6, static_cast<int> (t));
    const auto& stops = infernoStops();
    return stops[static_cast<size_t> (k)].interpolatedWith (stops[static_cast<size_t> (k + 1)], static_cast<float> (t - k));
}
} // namespace trelka::plugin
