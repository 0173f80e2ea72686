/*
 * Draws a small text button, with a dot before the text in the toggle style and a chevron after it
 * in the menu style. A click only calls `onClick`; `on` changes through setOn(), so the owner
 * decides whether a toggle lights up. Measuring and painting share keyFont(), which keeps
 * idealWidth() in line with what is drawn.
 */
#include "ui/TextKey.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace trelka::ui
{
namespace
{
juce::Font keyFont()
{
    return font (8.5f, Bold, 0.15f);
}

juce::Colour white (float opacity)
{
    return juce::Colours::white.withAlpha (opacity);
}
} // namespace

TextKey::TextKey (juce::String keyText, int keyStyle)
    : text (std::move (keyText)), style (keyStyle)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
}

void TextKey::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void TextKey::setOn (bool shouldBeOn)
{
    if (shouldBeOn == on)
        return;
    on = shouldBeOn;
    repaint();
}

int TextKey::idealWidth() const
{
    // The extra 16 pixels hold the decoration: a toggle's text starts at 11, and a menu's chevron
    // ends about 10 past its text.
    return juce::roundToInt (textWidth (keyFont(), text) + (style == plain ? 4.0f : 16.0f));
}

juce::Colour TextKey::textColour() const
{
    // The order sets the priority: disabled beats on, and on beats hover, so a lit key looks the
    // same under the mouse.
    if (! isEnabled())
        return dark ? white (0.24f) : theme::inkFaint.withAlpha (0.7f);
    if (on)
        return dark ? white (0.95f) : theme::ink;
    if (isMouseOver (false))
        return dark ? white (0.8f) : theme::ink;
    return dark ? white (0.5f) : theme::inkSoft;
}

void TextKey::paint (juce::Graphics& g)
{
    const float cy = (float) getHeight() / 2.0f;
    const auto colour = textColour();
    int textX = 0;

    if (style == toggle)
    {
        if (dark)
            g.setColour (white (on ? 0.95f : (isEnabled() ? 0.18f : 0.09f)));
        else
            g.setColour (on ? theme::ink : theme::trackInk);
        g.fillEllipse (1.0f, cy - 2.5f, 5.0f, 5.0f);
        textX = 11;
    }

    const auto keyTextFont = keyFont();
    g.setFont (keyTextFont);
    // Placing the baseline 3 pixels below the middle makes the capitals look vertically centred.
    const int baseline = juce::roundToInt (cy + 3.0f);
    if (dark)
    {
        g.setColour (colour);
        g.drawSingleLineText (text, textX, baseline, juce::Justification::left);
    }
    else
    {
        drawEmbossedText (g, text, textX, baseline, colour, juce::Justification::left);
    }

    if (style == menu)
    {
        // The chevron's tip lies 7 pixels after the text, which starts at 0 in this style.
        const float x0 = textWidth (keyTextFont, text) + 7.0f;
        juce::Path chevron;
        chevron.startNewSubPath (x0 - 3.0f, cy - 1.5f);
        chevron.lineTo (x0, cy + 1.5f);
        chevron.lineTo (x0 + 3.0f, cy - 1.5f);
        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void TextKey::mouseUp (const juce::MouseEvent& event)
{
    // JUCE sends the release to the component that was pressed, even when the mouse has left it,
    // so the bounds test lets the user cancel by dragging away.
    if (isEnabled() && onClick && getLocalBounds().toFloat().contains (event.position))
        onClick();
}

void TextKey::collectTexts (juce::StringArray& texts)
{
    texts.add (text);
    texts.add (getTooltip());
}
} // namespace trelka::ui
