/*
 * Draws the browser's rows and turns mouse events into selecting, starring and loading. The list
 * holds no rows itself: it reads rows, selection, tab and favourites from the owning browser, and
 * keeps only the hovered row. Mouse handling and painting both convert between y and row index
 * through browserRowHeight, so they agree on where a row lies. Work that could replace or reorder
 * the rows is posted to the message queue instead of running inside a mouse callback.
 */
#include "catalogue/BrowserList.h"

#include "catalogue/BrowserLayout.h"
#include "catalogue/Favourites.h"
#include "ui/Fonts.h"

namespace trelka::plugin
{
namespace
{
constexpr int starColumnWidth = 26;

juce::Colour white (float alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}
} // namespace

PluginBrowser::List::List (PluginBrowser& owner) : browser (owner)
{
}

int PluginBrowser::List::rowAt (const juce::MouseEvent& event)
{
    // Integer division rounds towards zero, so without the test a y of -5 would count as row 0.
    return event.y < 0 ? -1 : event.y / browserRowHeight;
}

void PluginBrowser::List::mouseMove (const juce::MouseEvent& event)
{
    const int row = rowAt (event);
    // Mouse moves arrive far more often than the row changes, so movement within one row costs no
    // repaint.
    if (row == hover)
        return;
    hover = row;
    repaint();
}

void PluginBrowser::List::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void PluginBrowser::List::mouseDown (const juce::MouseEvent& event)
{
    const int row = rowAt (event);
    // The empty space below the last row also yields an index, which must not reach the vector.
    if (row < 0 || row >= (int) browser.rows.size())
        return;

    if (event.x >= starColumnWidth)
    {
        browser.selectRow (row);
        return;
    }

    toggleFavourite (browser.rows[(size_t) row].identifier);
    // Read back from the settings, so the stars drawn also include changes made elsewhere since
    // the last read.
    browser.favourites = loadFavourites();
    // The row leaves the FAVOURITES tab after this click has been handled, not during it.
    if (browser.tab == favouritesTab)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginBrowser> (&browser)]
                                         {
                                             // The browser may be deleted before the message runs;
                                             // the safe pointer is then null and nothing happens.
                                             if (safe != nullptr)
                                                 safe->rebuildRows();
                                         });
    repaint();
}

void PluginBrowser::List::mouseDoubleClick (const juce::MouseEvent& event)
{
    const int row = rowAt (event);
    // The star column is left out because each press there already toggled the star in mouseDown;
    // a double click on it must not load as well.
    if (row < 0 || row >= (int) browser.rows.size() || event.x < starColumnWidth)
        return;

    // By identifier: a rebuild before the message runs may have moved the row.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginBrowser> (&browser),
                                      identifier = browser.rows[(size_t) row].identifier]
                                     {
                                         if (safe != nullptr)
                                             safe->loadRowWithIdentifier (identifier);
                                     });
}

void PluginBrowser::List::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    const int numRows = (int) browser.rows.size();
    const int first = juce::jmax (0, clip.getY() / browserRowHeight);
    // One past the last row to draw: a clip from y 30 to 50 gives first 1 and end 3, so the partly
    // covered row 2 is drawn too.
    const int end = juce::jmin (numRows, clip.getBottom() / browserRowHeight + 1);

    const int width = getWidth();
    const auto columns = listColumns (width);
    const auto nameFont = ui::font (10.5f, ui::SemiBold, 0.02f);
    const auto makerFont = ui::font (9.5f, ui::Regular, 0.03f);
    const auto typeFont = ui::font (8.5f, ui::Bold, 0.08f);

    for (int i = first; i < end; ++i)
    {
        const auto& row = browser.rows[(size_t) i];
        const int y = i * browserRowHeight;

        if (i == browser.selected || i == hover)
        {
            // A row both selected and hovered gets the stronger selection tint.
            g.setColour (white (i == browser.selected ? 0.1f : 0.04f));
            g.fillRoundedRectangle (0.0f, (float) y + 1.0f, (float) width, 20.0f, 5.0f);
        }

        juce::Path star;
        star.addStar ({ 14.0f, (float) y + 11.0f }, 5, 2.64f, 6.0f, 0.0f);
        if (browser.favourites.contains (row.identifier))
        {
            g.setColour (white (0.92f));
            g.fillPath (star);
        }
        else
        {
            g.setColour (white (0.3f));
            g.strokePath (star, juce::PathStrokeType (1.0f));
        }

        const float a = row.loadable ? 1.0f : 0.38f;
        g.setFont (nameFont);
        g.setColour (white (0.92f * a));
        g.drawText (row.name, columns.nameX, y, columns.nameWidth, browserRowHeight, juce::Justification::centredLeft, true);

        g.setFont (makerFont);
        // The floor keeps the maker readable on a row that can't load, where 0.62 * 0.38 would
        // fall to about 0.24.
        g.setColour (white (juce::jmax (0.5f, 0.62f * a)));
        g.drawText (row.maker, columns.makerX, y, columns.makerWidth, browserRowHeight, juce::Justification::centredLeft, true);

        g.setFont (typeFont);
        // Brighter for a row that can't load, since this column then holds the reason.
        g.setColour (white (row.loadable ? 0.62f : 0.75f));
        g.drawText (row.type, columns.typeX, y, columns.typeWidth, browserRowHeight, juce::Justification::centredLeft, true);
    }
}
} // namespace trelka::plugin
