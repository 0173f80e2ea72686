/*
 * Builds the report page as one string of HTML. The section calls append finished mark-up to a
 * shared body, in the order they are made, and text() wraps that body in the head, style sheet and
 * title when the page is wanted. Plain text is escaped as it is appended, so whatever is put into
 * the body directly has to be valid mark-up already.
 */
#include "report/HtmlPage.h"

#include "report/FileReplacement.h"

namespace trelka::plugin
{
juce::String escapeHtml (const juce::String& text)
{
    // The ampersand must go first: "<" becomes "&lt;", and a later ampersand pass would turn that
    // into "&amp;lt;". The single quote is left alone, so attribute values built from this text
    // need double quotes.
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

HtmlPage::HtmlPage (juce::String pageTitle)
    : title (std::move (pageTitle))
{
}

void HtmlPage::heading (const juce::String& text, int level)
{
    // Clamped so that the tag stays within h1 to h4: 0 gives h1 and 7 gives h4.
    const auto n = juce::String (juce::jlimit (1, 4, level));
    body << "<h" << n << ">" << escapeHtml (text) << "</h" << n << ">\n";
}

void HtmlPage::paragraph (const juce::String& text)
{
    body << "<p>" << escapeHtml (text) << "</p>\n";
}

void HtmlPage::figure (const juce::String& fileName, const juce::String& caption)
{
    // Both texts land inside double-quoted attributes, where an unescaped quote would end the
    // value early.
    const auto file = escapeHtml (fileName);
    const auto words = escapeHtml (caption);
    body << "<figure><a href=\"" << file << "\"><img src=\"" << file << "\" alt=\"" << words
         << "\"></a><figcaption>" << words << "</figcaption></figure>\n";
}

void HtmlPage::table (const juce::StringArray& header, const std::vector<juce::StringArray>& rows)
{
    body << "<table><thead><tr>";
    for (const auto& cell : header)
        body << "<th>" << escapeHtml (cell) << "</th>";
    body << "</tr></thead><tbody>\n";
    for (const auto& row : rows)
    {
        body << "<tr>";
        for (const auto& cell : row)
            body << "<td>" << escapeHtml (cell) << "</td>";
        body << "</tr>\n";
    }
    body << "</tbody></table>\n";
}

juce::String HtmlPage::text() const
{
    // The title is stored raw and escaped here, once for both places. The body was escaped piece
    // by piece; escaping it again would show its tags as text.
    const auto escapedTitle = escapeHtml (title);
    juce::String page;
    page << "<!doctype html>\n"
         << "<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
         << escapedTitle << "</title>\n"
         << "<style>\n"
         << ":root{--bg:#0f1216;--panel:#151a21;--line:#2d3540;--text:#d7dbe1;--dim:#8a929e;--accent:#ff8a3d}\n"
         << "body{margin:0;background:var(--bg);color:var(--text);font:15px/1.5 system-ui,Segoe UI,sans-serif}\n"
         << "main{max-width:1500px;margin:0 auto;padding:24px 16px 64px}\n"
         << "h1{font-size:26px;margin:0 0 4px}h2{font-size:20px;margin:36px 0 10px;border-bottom:1px solid var(--line);padding-bottom:6px}\n"
         << "h3{font-size:16px;margin:22px 0 8px;color:var(--accent)}p{color:var(--text);max-width:1100px}\n"
         << "figure{margin:10px 0 18px}img{max-width:100%;border:1px solid var(--line);border-radius:6px;display:block}\n"
         << "figcaption{color:var(--dim);font-size:13px;margin-top:4px}\n"
         << "table{border-collapse:collapse;margin:8px 0 18px;font-size:14px}th,td{border:1px solid var(--line);padding:4px 10px;text-align:right}\n"
         << "th{background:var(--panel);color:var(--dim);font-weight:600}td:first-child,th:first-child{text-align:left}\n"
         << "pre{background:var(--panel);border:1px solid var(--line);border-radius:6px;padding:10px;overflow:auto;font-size:13px}\n"
         << "</style></head><body><main>\n"
         << "<h1>" << escapedTitle << "</h1>\n"
         << body
         << "</main></body></html>\n";
    // Nothing is stored, so sections may go on appending after a call and the next call includes
    // them.
    return page;
}

bool HtmlPage::write (const juce::File& file) const
{
    return replaceWithCrLfText (file, text());
}
} // namespace trelka::plugin
