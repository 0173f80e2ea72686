#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// report.html in the making: a title and the mark-up the sections append. Every text handed to
// it is escaped; the body is placed as it is.
class HtmlPage
{
public:
    explicit HtmlPage (juce::String pageTitle);

    // <h1> for a level of 0 or below, <h2> to <h4> up to 4, <h4> above.
    void heading (const juce::String& text, int level);
    void paragraph (const juce::String& text);
    // A chart beside the page, linked to its full size, with its caption.
    void figure (const juce::String& fileName, const juce::String& caption);
    // Rows are written as they are, whatever their number of cells.
    void table (const juce::StringArray& header, const std::vector<juce::StringArray>& rows);

    // The whole page: style sheet, title, h1 and body, "\n" line ends.
    juce::String text() const;

    // Writes text() as UTF-8 without a byte-order mark with CR LF line ends, through a
    // temporary sibling. False when it could not be written.
    bool write (const juce::File& file) const;

    const juce::String title;
    juce::String body;
};

// The text with "&", "<", ">" and the double quote replaced by their entities; nothing else.
juce::String escapeHtml (const juce::String& text);
} // namespace trelka::plugin
