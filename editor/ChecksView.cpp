/*
 * Draws the checks panel from the state last handed to setResults. That call stores the results
 * and asks for a repaint only when something changed; paint then plans the panel afresh for the
 * current width and draws its items in order. Status icons are built from paths and shapes scaled
 * to their square.
 */
#include "editor/ChecksView.h"

#include "ui/Theme.h"
#include "editor/ChecksPlan.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
const juce::Colour white (0xffffffff);

void strokeLines (juce::Graphics& g, const juce::Path& path)
{
    g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void ChecksView::setResults (std::shared_ptr<const Inspection> newChecks, std::shared_ptr<const Inspection> newAnalyser,
                             const juce::String& newPluginName, const juce::String& newStatus, const SettingsStamp& newNow)
{
    // The results are compared by pointer, not by content: a changed Inspection shows only when it
    // comes as a new object.
    if (newChecks == checks && newAnalyser == analyser && newPluginName == pluginName && newStatus == status && newNow == now)
        return;
    checks = std::move (newChecks);
    analyser = std::move (newAnalyser);
    pluginName = newPluginName;
    status = newStatus;
    now = newNow;
    repaint();
}

void ChecksView::paint (juce::Graphics& g)
{
    // The plan borrows raw pointers for this call, while the members keep both results alive.
    const auto plan = planChecksPanel ({ checks.get(), analyser.get(), pluginName, status, now }, getWidth());
    for (const auto& item : plan.items)
    {
        if (item.icon)
        {
            const auto square = item.area.toFloat();
            // The icon's own colours are already translucent and its shapes overlap, so the layer
            // fades the finished icon as one: a tick at 0.95 ends near 0.43 with an alpha of 0.45.
            // Begin and end must stay paired under the same condition.
            if (item.alpha < 1.0f)
                g.beginTransparencyLayer (item.alpha);
            drawStatusIcon (g, static_cast<int> (item.status), square.getX(), square.getY(), square.getWidth(),
                            square.getHeight());
            if (item.alpha < 1.0f)
                g.endTransparencyLayer();
            continue;
        }
        g.setColour (white.withAlpha (item.alpha));
        g.setFont (ui::font (item.height, item.weight, item.kerning));
        // The last argument lets text too long for its area end in an ellipsis.
        g.drawText (item.text, item.area, juce::Justification::centredLeft, true);
    }
}

void ChecksView::drawStatusIcon (juce::Graphics& g, int status, float x, float y, float w, float h)
{
    const auto cx = x + w / 2.0f, cy = y + h / 2.0f, r = w / 2.0f;
    // Half a pixel in on each side leaves room for the outline; jmax keeps the size from going
    // negative in a square narrower than 1.
    const juce::Rectangle<float> circle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    switch (status)
    {
        case static_cast<int> (CheckStatus::passed):
        {
            juce::Path tick;
            // In a 12 pixel square at the origin the tick runs from (1.8, 6) down to (5.1, 9.3)
            // and up to (10.5, 2.4).
            tick.startNewSubPath (cx - 0.7f * r, cy);
            tick.lineTo (cx - 0.15f * r, cy + 0.55f * r);
            tick.lineTo (cx + 0.75f * r, cy - 0.6f * r);
            g.setColour (white.withAlpha (0.95f));
            strokeLines (g, tick);
            break;
        }
        case static_cast<int> (CheckStatus::failed):
        {
            g.setColour (white.withAlpha (0.95f));
            g.fillEllipse (x, y, w, h);
            juce::Path cross;
            cross.startNewSubPath (cx - 0.4f * r, cy - 0.4f * r);
            cross.lineTo (cx + 0.4f * r, cy + 0.4f * r);
            // A new sub-path starts the second stroke without a line joining it to the first.
            cross.startNewSubPath (cx - 0.4f * r, cy + 0.4f * r);
            cross.lineTo (cx + 0.4f * r, cy - 0.4f * r);
            g.setColour (ui::theme::deepInk);
            strokeLines (g, cross);
            break;
        }
        case static_cast<int> (CheckStatus::toKnow):
        {
            g.setColour (white.withAlpha (0.8f));
            g.drawEllipse (circle, 1.2f);
            juce::Path half;
            // JUCE measures angles clockwise from the top, so 0 to pi fills the right half; the
            // inner size of 0 leaves no hole.
            half.addPieSegment (circle, 0.0f, juce::MathConstants<float>::pi, 0.0f);
            g.fillPath (half);
            break;
        }
        case static_cast<int> (CheckStatus::information):
            g.setColour (white.withAlpha (0.55f));
            g.drawEllipse (circle, 1.2f);
            break;
        case static_cast<int> (CheckStatus::notApplicable):
            g.setColour (white.withAlpha (0.35f));
            // A dash 1.2 pixels high, centred on the square and 2 pixels short of each side.
            g.fillRect (juce::Rectangle<float> (x + 2.0f, cy - 0.6f, w - 4.0f, 1.2f));
            break;
        // A number outside the known statuses draws nothing.
        default:
            break;
    }
}
} // namespace trelka::plugin
