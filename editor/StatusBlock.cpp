/*
 * Draws the status lines, each fitted on its own so that one long line does not shrink the others.
 * drawStatusLines sets the places and colours, and fitStatusLine supplies the text and font.
 */
#include "editor/StatusBlock.h"

#include "editor/ChecksPlan.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <cmath>

namespace trelka::plugin
{
float statusLineSpacing (int n)
{
    return n <= 5 ? 14.5f : 12.5f;
}

FittedStatusLine fitStatusLine (const juce::String& line, float widest)
{
    FittedStatusLine fitted { line, ui::font (9.0f, ui::SemiBold, 0.05f) };
    if (ui::textWidth (fitted.font, fitted.text) <= widest)
        return fitted;

    fitted.text = line.replace ("  -  ", " - ");
    fitted.font = ui::font (9.0f, ui::SemiBold, 0.02f);
    auto width = ui::textWidth (fitted.font, fitted.text);
    if (width <= widest)
        return fitted;

    // Width goes roughly with height, so the height is scaled by the overshoot: 210 wide where 200
    // fits gives 9 * 200 / 210, about 8.57. The floor can leave it too wide, hence the second
    // measurement.
    fitted.font = ui::font (juce::jmax (9.0f * widest / width, 8.5f), ui::SemiBold, 0.02f);
    width = ui::textWidth (fitted.font, fitted.text);
    if (width <= widest)
        return fitted;

    fitted.font = ui::font (juce::jmax (fitted.font.getHeight() * widest / width, 7.5f), ui::SemiBold, 0.0f);
    return fitted;
}

void drawStatusLines (juce::Graphics& g, const juce::StringArray& lines, int w, int h, int p)
{
    // Uses the count of lines collected, not drawn: eight lines show six, at 12.5 apart.
    const auto spacing = statusLineSpacing (lines.size());
    const auto x = w - p + 2;
    const auto widest = static_cast<float> (p - 28);
    for (int i = 0; i < juce::jmin (lines.size(), statusLinesDrawn); ++i)
    {
        const auto fitted = fitStatusLine (lines[i], widest);
        g.setFont (fitted.font);
        // Rounded from the full offset, so errors do not add up: for h = 600 and a spacing of 14.5
        // the baselines are 510, 525 and 539.
        const auto baseline = static_cast<int> (std::lround (h - 90.0 + i * static_cast<double> (spacing)));
        // A summary of checks made at other settings fades with the lines it sums up.
        const auto stale = lines[i].endsWith (staleSummaryMark);
        if (stale)
            g.beginTransparencyLayer (staleAlpha);
        ui::drawEmbossedText (g, fitted.text, x, baseline, i == 0 ? ui::theme::ink : ui::theme::inkSoft,
                              juce::Justification::left);
        // Must test the same flag as the begin above, so that the layer is closed before the next
        // line.
        if (stale)
            g.endTransparencyLayer();
    }
}
} // namespace trelka::plugin
