/*
 * Divides the help overlay's size into text areas, working inwards from a margin of 30 pixels and
 * clamping widths and heights so that a small view shrinks them to zero.
 */
#include "editor/HelpLayout.h"

namespace trelka::plugin
{
HelpLayout helpLayout (float w, float h)
{
    using R = juce::Rectangle<float>;
    HelpLayout layout;
    layout.background = { 1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) };

    const auto x0 = 30.0f, y0 = 30.0f;
    const auto w0 = juce::jmax (0.0f, w - 60.0f), h0 = juce::jmax (0.0f, h - 60.0f);
    // The 280 is the key column's 250 plus a gap of 30: at w = 800 the text runs from 30 to 490
    // and the keys start at 520.
    const auto tw = juce::jmax (0.0f, w0 - 280.0f);

    const auto lh = juce::jmin (h0, 14.0f);
    layout.productLine = R (x0, y0, tw, lh);
    const auto th = juce::jmin (h0 - lh, 30.0f);
    layout.title = R (x0, y0 + lh, tw, th);
    auto remaining = h0 - lh - th;
    const auto gap = juce::jmin (remaining, 8.0f);
    layout.textLeft = x0;
    layout.textWidth = tw;
    layout.paragraphsTop = y0 + lh + th + gap;
    layout.paragraphsHeight = remaining - gap;

    const auto kw = juce::jmin (w0, 250.0f);
    const auto kx = x0 + w0 - kw;
    const auto kc = juce::jmin (kw, 84.0f);
    layout.keysTitle = R (kx, y0, kw, lh);
    remaining = h0 - lh;
    const auto keyGap = juce::jmin (remaining, 16.0f);
    remaining -= keyGap;
    auto top = y0 + lh + keyGap;
    // The last rows lose their height first: h = 300 leaves 210 for the rows, which makes eleven
    // of 19 and a twelfth of 1.
    for (size_t i = 0; i < layout.keys.size(); ++i)
    {
        const auto rh = juce::jmin (remaining, 19.0f);
        layout.keys[i] = R (kx, top, kc, rh);
        layout.meanings[i] = R (kx + kc, top, kw - kc, rh);
        top += rh;
        remaining -= rh;
    }

    layout.rule = R (w - 296.0f, 30.0f, 1.0f, h - 60.0f);
    const auto f = juce::jmin (h0, 14.0f);
    layout.footer = R (x0, y0 + h0 - f, w0, f);
    return layout;
}

float paragraphStep (float layoutHeight, float remaining)
{
    return juce::jmin (remaining, layoutHeight + 14.0f);
}
} // namespace trelka::plugin
