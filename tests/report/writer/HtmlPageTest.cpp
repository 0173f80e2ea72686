/*
 * Checks the HTML that a page builds up and how it is saved. Headings, paragraphs, figures and
 * tables are appended to body in the order of the calls; text() sets them inside the whole
 * document with its title and h1, and write() saves that document. Text is therefore handed in raw
 * and is escaped by the page itself.
 */
#include "report/HtmlPage.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::HtmlPage;

// Levels outside the range are pulled to its nearer end, so -3 and 0 become 1, while 5 and 7
// become 4.
TEST (HtmlPage, HeadingLevelsStayBetweenOneAndFour)
{
    struct Case
    {
        int level;
        const char* markup;
    };
    const Case cases[] = {
        { -3, "<h1>T</h1>\n" }, { 0, "<h1>T</h1>\n" }, { 1, "<h1>T</h1>\n" }, { 2, "<h2>T</h2>\n" },
        { 4, "<h4>T</h4>\n" },  { 5, "<h4>T</h4>\n" }, { 7, "<h4>T</h4>\n" },
    };
    for (const auto& c : cases)
    {
        // A new page for each case, because body keeps growing with every call.
        HtmlPage page ("t");
        page.heading ("T", c.level);
        EXPECT_EQ (page.body, c.markup) << "level " << c.level;
    }
}

// A plug-in's name reaches the title, the h1, table cells and captions; only & < > and the
// double quote are markup there.
TEST (HtmlPage, EscapesTheFourMarkupCharactersEverywhereAndNothingElse)
{
    const auto name = juce::String::fromUTF8 ("Gain & \"Co\" <b>'s \xc3\xa9");
    const auto escaped = juce::String::fromUTF8 ("Gain &amp; &quot;Co&quot; &lt;b&gt;'s \xc3\xa9");
    EXPECT_EQ (trelka::plugin::escapeHtml (name), escaped);
    // The ampersand has to be replaced before the other three, or in one pass with them: done
    // last, it would turn a fresh &lt; into &amp;lt; as well.
    EXPECT_EQ (trelka::plugin::escapeHtml ("&lt;"), "&amp;lt;"); // already escaped text stays text

    HtmlPage page ("Report - " + name);
    page.paragraph (name);
    // The file name goes into href and src, where a bare double quote would end the attribute
    // early.
    page.figure ("a\"b.png", name);
    page.table ({ name }, { { name } });
    // The title and h1 are not part of body, so they can only be checked in the full text.
    const auto text = page.text();

    EXPECT_TRUE (text.contains ("<title>Report - " + escaped + "</title>"));
    EXPECT_TRUE (text.contains ("<h1>Report - " + escaped + "</h1>"));
    EXPECT_TRUE (text.contains ("<p>" + escaped + "</p>"));
    EXPECT_TRUE (text.contains ("<a href=\"a&quot;b.png\"><img src=\"a&quot;b.png\" alt=\"" + escaped + "\">"));
    EXPECT_TRUE (text.contains ("<figcaption>" + escaped + "</figcaption>"));
    EXPECT_TRUE (text.contains ("<th>" + escaped + "</th>"));
    EXPECT_TRUE (text.contains ("<td>" + escaped + "</td>"));
    EXPECT_FALSE (text.contains ("<b>"));
}

// Rows are neither filled up nor cut to the header's length: one cell under two headings stays
// one, and three stay three. A table without rows still gets its empty tbody.
TEST (HtmlPage, TablesKeepTheirRowsAsTheyAre)
{
    HtmlPage empty ("t");
    empty.table ({ "Hz", "A dB" }, {});
    EXPECT_EQ (empty.body, "<table><thead><tr><th>Hz</th><th>A dB</th></tr></thead><tbody>\n</tbody></table>\n");

    HtmlPage ragged ("t");
    ragged.table ({ "Hz", "A dB" }, { { "20" }, { "1k", "-0.02", "x" } });
    EXPECT_EQ (ragged.body, "<table><thead><tr><th>Hz</th><th>A dB</th></tr></thead><tbody>\n"
                            "<tr><td>20</td></tr>\n"
                            "<tr><td>1k</td><td>-0.02</td><td>x</td></tr>\n"
                            "</tbody></table>\n");
}

// The golden file was written by hand, line by line, from the page's definition: UTF-8 without
// a byte-order mark and CR LF after every line.
TEST (HtmlPage, WritesThePageByteForByte)
{
    HtmlPage page ("Corvane Trelka - report - Gain & \"Co\" <1>");
    page.heading ("Plug-ins", 2);
    page.paragraph ("A: Gain's, latency 0 samples.");
    page.figure ("response_magnitude.png", "Magnitude <small signal>");
    page.table ({ "Hz", "A dB" }, { { "1k", "-0.02" }, { "2k", "n/a", "extra" } });
    // The levels 0 and 7 bring both limits of the heading range into the golden file, as h1 and
    // h4.
    page.heading ("Notes", 0);
    page.heading ("Deep", 7);

    const trelka::test::ScratchFolder scratch;
    const auto file = scratch / "sub/report.html"; // the parent folder is made
    ASSERT_TRUE (page.write (file));

    juce::MemoryBlock written, golden;
    ASSERT_TRUE (file.loadFileAsData (written));
    ASSERT_TRUE (juce::File (TRELKA_GOLDEN_DIR).getChildFile ("report.html").loadFileAsData (golden));
    // Compared as text first, since a failure then prints something readable; the next check
    // compares the bytes themselves.
    EXPECT_EQ (written.toString(), golden.toString());
    EXPECT_TRUE (written == golden);
    EXPECT_EQ (scratch.get().getChildFile ("sub").getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                            | juce::File::ignoreHiddenFiles, "*"), 1);
}

TEST (HtmlPage, APageThatCannotBeWrittenSaysSo)
{
    const trelka::test::ScratchFolder scratch;
    ASSERT_TRUE (scratch.get().getChildFile ("report.html").createDirectory());
    // A plain file in the place of a parent folder, so the folder for file/report.html cannot be
    // made.
    ASSERT_TRUE ((scratch / "file").replaceWithText ("x"));

    HtmlPage page ("t");
    EXPECT_FALSE (page.write (scratch / "report.html"));           // a folder stands there
    EXPECT_TRUE ((scratch / "report.html").isDirectory());         // and stays
    EXPECT_FALSE (page.write (scratch / "file/report.html")); // no folder can be made
}
} // namespace
