/*
 * Measures the title band's texts and the status block's width for layout and painting.
 */
#include "editor/HeaderMetrics.h"

#include "ui/Fonts.h"

namespace trelka::plugin
{
int titleWidth()
{
    // The text starts at 18, so 30 leaves a gap of 12.
    return juce::roundToInt (ui::textWidth (ui::font (12.5f, ui::ExtraBold, 0.46f), "TRELKA")) + 30;
}

int headerWidth()
{
    return titleWidth() + juce::roundToInt (ui::textWidth (ui::font (8.0f, ui::Bold, 0.26f), "ANALYZER")) + 16;
}

int makerWidth()
{
    return juce::roundToInt (ui::textWidth (ui::font (7.5f, ui::ExtraBold, 0.36f), "CORVANE AUDIO"));
}

int panelWidth (int w)
{
    // Widths 1100, 1240 and 1440 give 410, 544 and 560.
    return juce::jmin (juce::jmax (w - 696, 410), 560);
}
} // namespace trelka::plugin
