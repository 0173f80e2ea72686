/*
 * Paints an angular gradient as 360 plain-coloured pie segments, one per degree. Each segment
 * takes its colour from the stop list at the middle of its degree, given as a fraction of the full
 * turn. A clip to the ellipse trims the oversized segments to its outline.
 */
#include "ui/ConicFill.h"

#include <algorithm>

namespace trelka::ui
{
juce::Colour conicColourAt (const std::vector<ColourStop>& stops, float t)
{
    for (size_t k = 1; k < stops.size(); ++k)
    {
        if (stops[k].position >= t)
        {
            const auto& before = stops[k - 1];
            // The lower bound keeps two stops at the same position from dividing by zero.
            const float span = std::max (stops[k].position - before.position, 0.0001f);
            return before.colour.interpolatedWith (stops[k].colour, (t - before.position) / span);
        }
    }
    return stops.empty() ? juce::Colour() : stops.back().colour;
}

void fillConicEllipse (juce::Graphics& g, juce::Rectangle<float> ellipse, float startDegrees,
                       const std::vector<ColourStop>& stops)
{
    if (stops.empty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addEllipse (ellipse);
    g.reduceClipRegion (clip);

    // The pies reach beyond the ellipse, and each overlaps the next, so no seam shows.
    const float grow = 0.1f * ellipse.getWidth();
    const auto pieArea = ellipse.expanded (grow);
    const auto pieBounds = pieArea.withSize (std::max (0.0f, pieArea.getWidth()), std::max (0.0f, pieArea.getHeight()));
    for (int i = 0; i < 360; ++i)
    {
        juce::Path pie;
        // Segment 0 spans 0 to 1.6 degrees past the start, and segment 1 paints over it from 1
        // degree on.
        pie.addPieSegment (pieBounds, juce::degreesToRadians (startDegrees + (float) i),
                           juce::degreesToRadians (startDegrees + (float) i + 1.6f), 0.0f);
        g.setColour (conicColourAt (stops, ((float) i + 0.5f) / 360.0f));
        g.fillPath (pie);
    }
}
} // namespace trelka::ui
