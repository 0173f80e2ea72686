/*
 * Pins the plain text a report prints, down to its spaces and line ends. The first test covers the
 * layout of a table alone; the second sends sections and tables through ReportWriter, which prints
 * them and also adds them to a page if it has one.
 */
#include "report/ConsoleLog.h"
#include "report/ReportWriter.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

TEST (ConsoleTable, PadsEachColumnToItsLongestCellPlusTwo)
{
    struct Case
    {
        const char* what;
        juce::StringArray header;
        std::vector<juce::StringArray> rows;
        juce::StringArray lines;
    };
    // In the first case "Hz" gives 2 + 2 = 4, "-0.02" is longer than "A dB" and gives 5 + 2 = 7,
    // and "A deg" gives 5 + 2 = 7. Two spaces of indent come before the first column.
    const Case cases[] = {
        { "widths 4, 7, 7; trailing spaces cut",
          { "Hz", "A dB", "A deg" }, { { "1k", "-0.02", "0.3" } },
          { "  Hz  A dB   A deg", "  1k  -0.02  0.3" } },
        { "no rows: the header alone", { "Hz", "A dB" }, {}, { "  Hz  A dB" } },
        { "a longer row adds a column", { "a" }, { { "x", "yy" }, { "zzz" } }, { "  a", "  x    yy", "  zzz" } },
        { "a short row", { "dBFS", "Hz", "A THD" }, { { "-18", "50" } }, { "  dBFS  Hz  A THD", "  -18   50" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (consoleTableLines (c.header, c.rows), c.lines) << c.what;
}

TEST (ReportWriter, LogsSectionsAndTablesAndPutsThemOnThePage)
{
    HtmlPage page ("t");
    ReportWriter withPage;
    withPage.page = &page;
    // Its page is left unset, so this writer's output must reach the console alone.
    ReportWriter consoleOnly;

    testing::internal::CaptureStdout();
    withPage.section ("Harmonics");
    withPage.table ({ "Hz", "A dB" }, { { "1k", "-6.02" } });
    consoleOnly.section ("Dynamics");
    consoleOnly.table ({ "dB" }, { { "1" } });
    const auto out = testing::internal::GetCapturedStdout();

    EXPECT_EQ (out, "\n== Harmonics\n  Hz  A dB\n  1k  -6.02\n\n== Dynamics\n  dB\n  1\n");
    EXPECT_EQ (page.body, "<h2>Harmonics</h2>\n<table><thead><tr><th>Hz</th><th>A dB</th></tr></thead><tbody>\n"
                          "<tr><td>1k</td><td>-6.02</td></tr>\n</tbody></table>\n");
}
} // namespace
