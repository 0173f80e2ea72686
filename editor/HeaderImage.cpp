/*
 * Renders the main view's background into one image in layers: smooth gradients, then grain, then
 * title, dark panel, captions and frame, which the grain therefore doesn't touch. Drawing uses the
 * view's own coordinates, and a scale transform on each graphics context maps them to the
 * display's pixels. Positions along the title and before the status block come from HeaderMetrics,
 * so the fonts it measures with must match those drawn here.
 */
#include "editor/HeaderImage.h"

#include "processor/SettingIds.h"
#include "ui/Fonts.h"
#include "ui/GrainTexture.h"
#include "ui/Theme.h"
#include "editor/HeaderMetrics.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
const juce::Colour white = juce::Colours::white;
const juce::Colour black = juce::Colours::black;

void fillGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour from, juce::Point<float> start,
                   juce::Colour to, juce::Point<float> end)
{
    g.setGradientFill (juce::ColourGradient (from, start, to, end, false));
    g.fillRect (area);
}

void paintTitleBand (juce::Graphics& g, float w)
{
    g.setFont (ui::font (12.5f, ui::ExtraBold, 0.46f));
    ui::drawEmbossedText (g, "TRELKA", 18, 27, ui::theme::ink, juce::Justification::left);
    g.setFont (ui::font (8.0f, ui::Bold, 0.26f));
    // titleWidth measures "TRELKA" in the font set above; change one without the other and the two
    // words drift apart or overlap.
    ui::drawEmbossedText (g, "ANALYZER", titleWidth(), 27, ui::theme::inkSoft, juce::Justification::left);
    g.setColour (ui::theme::tint);
    g.fillRect (static_cast<float> (headerWidth()), 16.0f, 1.0f, 14.0f);
    g.setFont (ui::font (7.5f, ui::ExtraBold, 0.36f)); // as makerWidth measures it
    ui::drawEmbossedText (g, "CORVANE AUDIO", static_cast<int> (w) - 18, 26, ui::theme::inkSoft,
                          juce::Justification::right);
}

void paintContentPanel (juce::Graphics& g, float w, float h)
{
    juce::Path panel;
    // The panel starts at 44 and ends 118 above the bottom edge, which leaves the control band
    // free: for a height of 660 it runs from 44 to 542.
    panel.addRoundedRectangle (16.0f, 44.0f, w - 32.0f, h - 162.0f, 12.0f);
    juce::DropShadow (black.withAlpha (0.18f), 6, { 0, 2 }).drawForPath (g, panel);

    g.setColour (ui::theme::deepInk);
    g.fillPath (panel);
    // A faint sheen over the top 45 per cent of the panel. It fades to white with zero alpha, so
    // only the opacity changes on the way down.
    g.setGradientFill (juce::ColourGradient (white.withAlpha (0.045f), 16.0f, 44.0f, juce::Colour (0x00ffffff), 16.0f,
                                             44.0f + 0.45f * (h - 162.0f), false));
    g.fillPath (panel);

    g.setColour (white.withAlpha (0.09f));
    // Half-pixel offsets centre the one-pixel line on whole pixels. The sizes stop at 0 because a
    // very small view would make them negative.
    g.drawRoundedRectangle (16.5f, 44.5f, juce::jmax (w - 33.0f, 0.0f), juce::jmax (h - 163.0f, 0.0f), 12.0f, 1.0f);
    g.setColour (white.withAlpha (0.8f));
    g.drawRoundedRectangle (15.5f, 44.3f, juce::jmax (w - 31.0f, 0.0f), juce::jmax (h - 161.0f, 0.0f), 12.5f, 0.8f);
}

void paintFrame (juce::Graphics& g, int w, int h)
{
    // The divider is a dark and a light line side by side, placed so that the status block ends 16
    // from the right edge: for a width of 1100, 1100 - 16 - 410 = 674.
    const auto d = w - 16 - panelWidth (w);
    g.setColour (ui::theme::tint);
    g.fillRect (d - 1, h - 100, 1, 76);
    g.setColour (white.withAlpha (0.8f));
    g.fillRect (d, h - 100, 1, 76);

    g.setColour (white);
    g.fillRect (0, 0, w, 1);
    g.setColour (white.withAlpha (0.35f));
    g.fillRect (1, 0, 1, h);
    g.fillRect (w - 2, 0, 1, h);
    g.setColour (black.withAlpha (0.06f));
    g.fillRect (0, h - 2, w, 1);
    // The outline comes last and covers the outermost pixels, the white top row included; the side
    // and bottom lines above sit one pixel further in to stay visible.
    g.setColour (ui::theme::rule.withAlpha (0.8f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h)), 1.0f);
}
} // namespace

std::vector<Caption> captionsForTab (int tab)
{
    // The plain number becomes a Tab first; a value that matches no case gets an empty list, and
    // no caption is drawn.
    switch (tabFromValue (tab))
    {
        case Tab::linear:
        case Tab::harmonics:
        case Tab::time:
        case Tab::aliasing:
            return { { "VIEW", 112 }, { "CHANNEL", 438 }, { "MEASURE", 552 } };
        case Tab::distortion:
        case Tab::dynamics:
        case Tab::imd:
            return { { "VIEW", 178 }, { "CHANNEL", 438 }, { "MEASURE", 552 } };
        case Tab::live:
            return { { "ANALYSIS", 28 }, { "VIEW", 112 }, { "MEASURE", 552 } };
        case Tab::probe:
            return { { "MODE", 28 }, { "VIEW", 300 } };
        case Tab::performance:
            return { { "VIEW", 112 }, { "MEASURE", 552 } };
        case Tab::checks:
            return { { "MEASURE", 552 } };
        case Tab::program:
            return { { "AUDIO FILE", 28 }, { "VIEW", 178 }, { "MEASURE", 552 } };
        default:
            return {};
    }
}

void drawCaption (juce::Graphics& g, const juce::String& text, int x, int baseline)
{
    g.setFont (ui::font (8.0f, ui::Bold, 0.16f));
    ui::drawEmbossedText (g, text, x, baseline, ui::theme::inkSoft, juce::Justification::left);
}

juce::Image renderHeaderImage (int w, int h, float scale, int tab)
{
    // Rounded in double and kept to at least 1, so that a zero size still gives a valid image.
    juce::Image image (juce::Image::RGB, juce::jmax (1, static_cast<int> (std::lround (w * static_cast<double> (scale)))),
                       juce::jmax (1, static_cast<int> (std::lround (h * static_cast<double> (scale)))), true);
    const auto fw = static_cast<float> (w);
    const auto fh = static_cast<float> (h);
    const juce::Rectangle<float> all (0.0f, 0.0f, fw, fh);

    {
        // The block ends this context, and with it its drawing, before the grain works on the
        // image itself.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        fillGradient (g, all, ui::theme::paper, { 0.0f, 0.0f }, ui::theme::background, { 0.0f, fh });
        // A white gloss fading from the top left corner, then a slight shade that grows over the
        // lower 45 per cent.
        fillGradient (g, all, white.withAlpha (0.42f), { 0.0f, 0.0f }, white.withAlpha (0.0f), { 0.58f * fw, 0.8f * fh });
        fillGradient (g, all, black.withAlpha (0.0f), { 0.0f, 0.55f * fh }, black.withAlpha (0.035f), { 0.0f, fh });
    }
    // This takes the image's height in display pixels, not h, along with the scale.
    makeGrainTexture (image, 0, image.getHeight(), scale, 0.008f, 0.004f);

    // A new context starts without a transform, so the scale has to be set again.
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintTitleBand (g, fw);
    paintContentPanel (g, fw, fh);
    for (const auto& caption : captionsForTab (tab))
        drawCaption (g, caption.text, caption.x, h - 84);
    paintFrame (g, w, h);
    return image;
}
} // namespace trelka::plugin
