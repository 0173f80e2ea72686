/*
 * Paints the help of one tab over a nearly opaque panel and reports a click to its owner. Painting
 * asks helpLayout for the areas at the current size and helpSection for the words, then lets the
 * paragraphs flow down from the layout's starting point. Nothing is cached between paints, so a
 * new size or tab needs only a repaint.
 */
#include "editor/HelpView.h"

#include "ui/Fonts.h"
#include "editor/HelpLayout.h"
#include "editor/HelpTexts.h"

namespace trelka::plugin
{
namespace
{
const juce::Colour white (0xffffffff);
const char* const productLine = "CORVANE TRELKA";
const char* const keysTitle = "KEYS";
const char* const footer = "Click anywhere or press ESC to close";

// The last argument of drawText turns the ellipsis off: a line too wide for its area loses its end
// without dots.
void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
               float alpha)
{
    g.setColour (white.withAlpha (alpha));
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centredLeft, false);
}
} // namespace

void HelpView::setTab (int newTab)
{
    if (newTab == tab)
        return;
    tab = newTab;
    repaint();
}

void HelpView::paint (juce::Graphics& g)
{
    const auto layout = helpLayout (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    g.setColour (juce::Colour (0xf2050607));
    g.fillRoundedRectangle (layout.background, 12.0f);

    const auto& section = helpSection (tab);
    drawLine (g, productLine, layout.productLine, ui::font (8.0f, ui::Bold, 0.3f), 0.62f);
    drawLine (g, section.title, layout.title, ui::font (16.0f, ui::ExtraBold, 0.4f), 0.95f);

    // Paragraphs are never shortened or skipped: once the height is used up the later ones
    // start where the last step ended and are cut off at the overlay's edge.
    auto top = layout.paragraphsTop;
    auto remaining = layout.paragraphsHeight;
    for (const auto& paragraph : section.paragraphs)
    {
        juce::AttributedString text;
        text.append (paragraph, ui::font (10.5f, ui::Regular, 0.02f), white.withAlpha (0.78f));
        text.setLineSpacing (4.0f);
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout textLayout;
        // The wrapped height is known only once the layout is made for the column's width, so each
        // paragraph is laid out before the next can be placed.
        textLayout.createLayout (text, layout.textWidth);
        textLayout.draw (g, { layout.textLeft, top, layout.textWidth, textLayout.getHeight() });
        // With 100 pixels remaining, a paragraph 40 high moves the next one down by 54 and leaves
        // 46.
        const auto step = paragraphStep (textLayout.getHeight(), remaining);
        top += step;
        remaining -= step;
    }

    drawLine (g, keysTitle, layout.keysTitle, ui::font (8.0f, ui::Bold, 0.3f), 0.62f);
    const auto keyFont = ui::font (8.0f, ui::ExtraBold, 0.2f);
    const auto meaningFont = ui::font (9.5f, ui::Regular, 0.02f);
    for (size_t i = 0; i < keyHelp().size(); ++i)
    {
        drawLine (g, keyHelp()[i].first, layout.keys[i], keyFont, 0.92f);
        drawLine (g, keyHelp()[i].second, layout.meanings[i], meaningFont, 0.62f);
    }

    g.setColour (white.withAlpha (0.12f));
    g.fillRect (layout.rule);
    drawLine (g, footer, layout.footer, ui::font (8.5f, ui::Bold, 0.12f), 0.5f);
}

void HelpView::mouseUp (const juce::MouseEvent&)
{
    // The overlay does not hide itself. The test is needed because calling an empty std::function
    // throws.
    if (onClose)
        onClose();
}

// Walks the tables instead of the shown state, so the list is the same whatever tab is set.
void HelpView::collectTexts (juce::StringArray& texts)
{
    for (int tab = 0; tab < numHelpSections(); ++tab)
    {
        const auto& section = helpSection (tab);
        texts.add (section.title);
        for (const auto& paragraph : section.paragraphs)
            texts.add (paragraph);
    }
    for (const auto& [key, meaning] : keyHelp())
    {
        texts.add (key);
        texts.add (meaning);
    }
    // These three are in no table: another fixed text drawn by paint has to be added here by hand.
    texts.addArray ({ keysTitle, footer, productLine });
}
} // namespace trelka::plugin
