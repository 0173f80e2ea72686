/*
 * Draws a row of labels with a pill behind the selected one and sends clicks to the bound
 * parameter. A click does not touch `selected`: the attachment's callback sets it when the
 * parameter changes, so host automation moves the pill by the same path. Painting and hit testing
 * both assume a 2 pixel inset and equal segments, and have to change together.
 */
#include "ui/Segmented.h"

#include "ui/Fonts.h"
#include "ui/ParameterBinding.h"
#include "ui/Theme.h"

namespace trelka::ui
{
Segmented::Segmented (juce::StringArray segmentLabels)
    : labels (std::move (segmentLabels))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Segmented::~Segmented() = default;

void Segmented::bind (juce::RangedAudioParameter* newParameter)
{
    if (newParameter == parameter)
        return;

    // The old attachment goes first, so that the previous parameter can no longer write
    // `selected`.
    attachment.reset();
    parameter = newParameter;
    attachment = attachControl (*this, parameter,
                                [this] (float value)
                                {
                                    selected = juce::roundToInt (value);
                                    repaint();
                                });
}

int Segmented::segmentAt (float x, float width, int count)
{
    if (count <= 0)
        return -1;
    // With a width of 244 and 3 segments each is (244 - 4) / 3 = 80 wide: x = 100 gives 98 / 80 =
    // 1.225, segment 1, while x = 242 gives exactly 3 and so -1.
    const float segmentWidth = (width - 4.0f) / (float) count;
    // Written as a negated comparison so that a NaN width is refused along with a control too
    // narrow for its inset.
    if (! (segmentWidth > 0.0f))
        return -1;
    const float position = (x - 2.0f) / segmentWidth;
    return position > -1.0f && position < (float) count ? (int) position : -1;
}

int Segmented::segmentAt (float x) const
{
    return segmentAt (x, (float) getWidth(), labels.size());
}

void Segmented::mouseMove (const juce::MouseEvent& event)
{
    const int segment = segmentAt (event.position.x);
    // The mouse reports many moves within one segment; only a change of segment needs a repaint.
    if (segment != hovered)
    {
        hovered = segment;
        repaint();
    }
}

void Segmented::mouseExit (const juce::MouseEvent&)
{
    if (hovered != -1)
    {
        hovered = -1;
        repaint();
    }
}

void Segmented::mouseDown (const juce::MouseEvent& event)
{
    const int segment = segmentAt (event.position.x);
    if (attachment == nullptr || segment < 0)
        return;

    // The attachment drops a complete gesture that would not change the value; clicking the
    // selected segment still reaches the parameter as one gesture.
    attachment->beginGesture();
    // The segment's index is sent as the parameter's plain value, so the labels must stand in the
    // order of its choices, counted from 0.
    attachment->setValueAsPartOfGesture ((float) segment);
    attachment->endGesture();
}

void Segmented::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();

    g.setColour (theme::tint);
    g.fillRoundedRectangle (bounds, h / 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.12f), 0.0f, 0.0f,
                                             juce::Colours::black.withAlpha (0.0f), 0.0f, 3.0f, false));
    g.fillRoundedRectangle (bounds, h / 2.0f);

    g.setFont (font (8.5f, Bold, 0.08f));
    const int n = labels.size();
    const float sw = (w - 4.0f) / (float) n;
    const float sh = h - 4.0f;
    for (int i = 0; i < n; ++i)
    {
        // Without a parameter no pill is drawn, since `selected` then holds only its initial or
        // last value.
        if (parameter != nullptr && i == selected)
        {
            juce::Path pill;
            pill.addRoundedRectangle (2.0f + (float) i * sw, 2.0f, sw, sh, sh / 2.0f);
            juce::DropShadow (juce::Colours::black.withAlpha (0.3f), 3, { 0, 1 }).drawForPath (g, pill);
            g.setColour (theme::ink);
            g.fillPath (pill);
            g.setColour (theme::paper);
        }
        else
        {
            g.setColour (i == hovered ? theme::ink : theme::segmentInk);
        }
        g.drawText (labels[i], juce::Rectangle<float> (2.0f + (float) i * sw + 0.5f, 2.0f, sw, sh),
                    juce::Justification::centred, false);
    }
}

void Segmented::collectTexts (juce::StringArray& texts)
{
    texts.addArray (labels);
    texts.add (getTooltip());
}
} // namespace trelka::ui
