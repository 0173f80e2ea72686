/*
 * Tries six places for a legend along the plot's top and bottom edges and scores each by how many
 * curve segments and lone points touch it. The first untouched place ends the search; otherwise
 * the lowest score wins.
 */
#include "platform/LegendPlacement.h"

#include <array>
#include <cmath>
#include <limits>

namespace trelka
{
namespace
{
bool finite (juce::Point<float> p)
{
    return std::isfinite (p.x) && std::isfinite (p.y);
}

// A place along the top or the bottom: at the left (0), the right (2) or midway (1).
juce::Rectangle<float> placeBox (juce::Rectangle<float> plot, float width, float height, float inset, bool top, int across)
{
    const auto left = plot.getX() + inset, right = plot.getRight() - inset - width;
    const auto x = across == 0 ? left : across == 2 ? right : (left + right) / 2.0f;
    const auto y = top ? plot.getY() + inset : plot.getBottom() - inset - height;
    return { x, y, width, height };
}
} // namespace

int crossingsOf (juce::Rectangle<float> box, const PixelLines& lines)
{
    int count = 0;
    for (const auto& line : lines)
    {
        if (line.size() == 1)
        {
            count += finite (line.front()) && box.contains (line.front()) ? 1 : 0;
            continue;
        }
        // A segment with an end that is not finite is skipped, so a gap in a curve never counts as
        // a crossing. An empty line adds nothing.
        for (size_t i = 1; i < line.size(); ++i)
            if (finite (line[i - 1]) && finite (line[i]) && box.intersects (juce::Line<float> (line[i - 1], line[i])))
                ++count;
    }
    return count;
}

LegendPlace placeLegend (juce::Rectangle<float> plot, float width, float height, float inset, float margin,
                         LegendCorner preferred, const PixelLines& lines)
{
    struct Place
    {
        bool top;
        int across;
    };
    constexpr std::array<Place, 4> corners { Place { true, 0 }, Place { true, 2 }, Place { false, 0 }, Place { false, 2 } };
    // The enum value serves as an index, so `corners` must keep the order of LegendCorner. For
    // bottomLeft (2) the corners come as 2, 3, 0, 1.
    const auto first = static_cast<size_t> (preferred);
    std::array<Place, 6> order {};
    for (size_t k = 0; k < corners.size(); ++k)
        order[k] = corners[(first + k) % corners.size()];
    // Then midway along the preferred edge and along the other.
    const auto topFirst = preferred == LegendCorner::topLeft || preferred == LegendCorner::topRight;
    order[4] = { topFirst, 1 };
    order[5] = { ! topFirst, 1 };

    LegendPlace best { placeBox (plot, width, height, inset, order[0].top, order[0].across), false };
    auto fewest = std::numeric_limits<int>::max();
    for (const auto& place : order)
    {
        const auto box = placeBox (plot, width, height, inset, place.top, place.across);
        // The margin only widens the box for the test; the box returned has the legend's own size.
        const auto crossings = crossingsOf (box.expanded (margin), lines);
        if (crossings == 0)
            return { box, true };
        // Strictly fewer, so the earlier place wins a tie.
        if (crossings < fewest)
        {
            fewest = crossings;
            best.box = box;
        }
    }
    return best;
}
} // namespace trelka
