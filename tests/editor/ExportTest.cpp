// The chart leaves the bench as a PNG picture and its curves as CSV text, exactly as the screen
// showed them, and a failed save never costs the user the file that was there.

#include "tests/ScratchFolder.h"
#include "tests/editor/EditorBench.h"
#include "editor/ChartExport.h"
#include "editor/CurvesCsv.h"

#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::ui::Curve;

// These two stand for the y values that must leave no line in the CSV; the cases below also use
// inf negated, so both signs are covered.
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto inf = std::numeric_limits<double>::infinity();

// The lengths of x and y are not compared here, so a case can pass uneven vectors on purpose.
Curve curve (const char* name, std::vector<double> x, std::vector<double> y)
{
    Curve c;
    c.name = name;
    c.x = std::move (x);
    c.y = std::move (y);
    return c;
}

// A failed read is reported with EXPECT_TRUE because the ASSERT macros return without a value and
// so cannot stand in a function that returns one. The test goes on with whatever the block holds.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

// The size is passed along because the block's bytes end without a terminating zero. Line ends
// come through as stored, so a test can tell "\r\n" from "\n".
juce::String textOf (const juce::File& file)
{
    const auto block = bytesOf (file);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), static_cast<int> (block.getSize()));
}

TEST (CurvesCsv, OneLinePerFinitePoint)
{
    struct Case
    {
        const char* what;
        std::vector<Curve> curves;
        const char* xUnit;
        const char* yUnit;
        const char* csv;
    };
    // In a name each comma becomes one space, then the outer spaces go and the inner ones stay: "
    // H1  x,y " gives "H1  x y", and "A, left" gives "A  left" with two spaces. A value of -1e-7
    // rounds to zero at six decimals but keeps its sign, hence "-0.000000". With three x and two
    // y, only the first two points are written.
    const Case cases[] = {
        { "gaps and infinities leave no line; commas in names become spaces",
          { curve ("A, left", { 20.0, 1000.0 }, { -0.5, nan }), curve ("B", { 1.0 }, { inf }) }, "Hz", "dB",
          "curve,x (Hz),y (dB)\nA  left,20.000000,-0.500000\n" },
        { "no curves: the header alone", {}, "Hz", "dB", "curve,x (Hz),y (dB)\n" },
        { "all y NaN: the header alone", { curve ("A", { 1.0, 2.0 }, { nan, nan }) }, "Hz", "dB", "curve,x (Hz),y (dB)\n" },
        { "empty units keep empty brackets", { curve ("A", { 0.0 }, { 0.0 }) }, "", "", "curve,x (),y ()\nA,0.000000,0.000000\n" },
        { "six decimals whatever the size", { curve ("  H1  x,y ", { 1000.0, 123456789.5 }, { -1e-7, -inf }) }, "ms", "%",
          "curve,x (ms),y (%)\nH1  x y,1000.000000,-0.000000\n" },
        { "only the points both vectors hold",
          { curve ("A", { 1.0, 2.0, 3.0 }, { 4.0, 5.0 }), curve ("B", { 7.0 }, { 8.0, 9.0 }) }, "Hz", "dB",
          "curve,x (Hz),y (dB)\nA,1.000000,4.000000\nA,2.000000,5.000000\nB,7.000000,8.000000\n" },
        { "a long number keeps every digit", { curve ("A", { 123456789.125 }, { -98765.4321 }) }, "Hz", "dB",
          "curve,x (Hz),y (dB)\nA,123456789.125000,-98765.432100\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (curvesAsCsv (c.curves, c.xUnit, c.yUnit), c.csv) << c.what;
}

TEST (ChartExport, TheCsvFileHasCrLfLineEndsAndNoByteOrderMark)
{
    trelka::test::ScratchFolder scratch;
    const auto file = scratch / "curves.csv";
    ChartExport content;
    content.png = false;
    // The text made here ends its lines with "\n" alone; the "\r\n" expected below comes from
    // saving it.
    content.csv = curvesAsCsv ({ curve ("A, left", { 20.0, 1000.0 }, { -0.5, nan }) }, "Hz", "dB");
    ASSERT_TRUE (saveChartExport (file, content));

    const juce::String expected ("curve,x (Hz),y (dB)\r\nA  left,20.000000,-0.500000\r\n");
    const auto bytes = bytesOf (file);
    // The sizes must match before the bytes are compared, since memcmp reads that many bytes from
    // both buffers and would run past the expected text if the file were longer.
    ASSERT_EQ (bytes.getSize(), static_cast<size_t> (expected.getNumBytesAsUTF8()));
    EXPECT_EQ (std::memcmp (bytes.getData(), expected.toRawUTF8(), bytes.getSize()), 0);
    EXPECT_EQ (static_cast<unsigned char> (bytes[0]), 'c'); // no 0xef 0xbb 0xbf in front
}

TEST (ChartExport, AFailedWriteKeepsTheEarlierFile)
{
    trelka::test::ScratchFolder scratch;
    const auto file = scratch / "chart.png";
    ASSERT_TRUE (file.replaceWithText ("the earlier chart"));
    const auto before = bytesOf (file);

    ChartExport content;
    content.image = juce::Image (juce::Image::RGB, 8, 8, true);
    // The encoder stops half-way, as a full disc would stop it.
    const auto failing = [] (juce::OutputStream& stream, const juce::Image&)
    {
        stream.writeString ("half a picture");
        return false;
    };
    EXPECT_FALSE (saveChartExport (file, content, failing));
    EXPECT_EQ (bytesOf (file), before);
    // This count skips hidden files and the next includes them, so a leftover under a hidden name
    // would show only in the second. The one entry is chart.png itself.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // no temporary left

    // A folder where the file should be is never replaced.
    const auto folder = scratch / "folder.csv";
    ASSERT_TRUE (folder.createDirectory());
    content.png = false;
    EXPECT_FALSE (saveChartExport (folder, content));
    EXPECT_TRUE (folder.isDirectory());
}

TEST (ChartExport, StatusTexts)
{
    // Only the last part of the path is shown, spaces included, and neither file has to exist.
    EXPECT_EQ (exportStatus (juce::File ("/tmp/a b/Trelka 1.png"), true), "Saved Trelka 1.png");
    EXPECT_EQ (exportStatus (juce::File ("/tmp/a b/curves"), false), "Could not save curves");
}

using Export = EditorBench;

TEST_F (Export, TheCurvesOfTheChartAsCsv)
{
    openEditor();
    auto& v = view();
    EXPECT_EQ (v.curvesAsCsv(), "curve,x (Hz),y (dB)\n"); // nothing loaded: no curves

    // The axis and curves are set on the chart directly, so no measurement is needed. Only the x
    // unit changes to "ms"; the y unit stays "dB" from the view's own plan.
    trelka::ui::Chart::Axis x;
    x.unit = "ms";
    v.parts().chart.setXAxis (x);
    v.parts().chart.setCurves ({ curve ("A, left", { 20.0, 1000.0 }, { -0.5, nan }), curve ("B", { 1.0 }, { inf }) });
    EXPECT_EQ (v.curvesAsCsv(), "curve,x (ms),y (dB)\nA  left,20.000000,-0.500000\n");
}

TEST_F (Export, ThePictureIsTheContentAreaAtTwiceItsPixels)
{
    trelka::test::ScratchFolder scratch;
    struct Case
    {
        int size;
        int width, height; // 2 × (W - 32) by 2 × (H - 162)
    };
    // Medium is 1240 x 744, so the picture is 2 × 1208 = 2416 by 2 × 582 = 1164.
    for (const auto& c : { Case { 0, 2136, 996 }, Case { 1, 2416, 1164 }, Case { 2, 2816, 1404 } })
    {
        SCOPED_TRACE (c.size);
        openEditor (c.size);
        // Each openEditor call destroys the previous editor, so the view has to be fetched again
        // in every round; a reference kept from the last one would dangle.
        auto& v = view();
        const auto snapshot = v.chartSnapshot();
        EXPECT_EQ (snapshot.getWidth(), c.width);
        EXPECT_EQ (snapshot.getHeight(), c.height);
        // (10, 356) of the content area: the dark panel beside the chart's plot.
        EXPECT_EQ (snapshot.getPixelAt (20, 712).getARGB(), 0xff0a0b0du);

        const auto file = scratch / ("chart " + juce::String (c.size) + ".png");
        ChartExport content;
        content.image = snapshot;
        // The handler is called with the file directly, so no file dialog opens.
        v.onExportFileChosen (file, content);
        EXPECT_EQ (v.parts().statusLine, "Saved " + file.getFileName());
        const auto decoded = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getWidth(), c.width);
        EXPECT_EQ (decoded.getHeight(), c.height);
        // PNG is lossless, so the decoded pixel must equal the snapshot's exactly.
        EXPECT_EQ (decoded.getPixelAt (20, 712).getARGB(), 0xff0a0b0du);
    }
}

TEST_F (Export, ASaveThatFailsSaysSoAndKeepsTheEarlierFile)
{
    trelka::test::ScratchFolder scratch;
    openEditor();
    auto& v = view();

    // A name so long that no temporary file can be made beside it (255 bytes at most).
    const auto file = scratch / (juce::String::repeatedString ("x", 246) + ".png");
    {
        // The inner scope closes the stream, which flushes the text to disk before the export
        // runs.
        juce::FileOutputStream earlier (file); // JUCE's replaceWithText would need a temporary too
        ASSERT_TRUE (earlier.openedOk() && earlier.writeText ("the earlier chart", false, false, nullptr));
    }
    ChartExport content;
    content.image = v.chartSnapshot();
    v.onExportFileChosen (file, content);
    EXPECT_EQ (v.parts().statusLine, "Could not save " + file.getFileName());
    EXPECT_EQ (textOf (file), "the earlier chart");

    // Cancelled: nothing happens.
    v.parts().statusLine = "as it was";
    v.onExportFileChosen ({}, content);
    EXPECT_EQ (v.parts().statusLine, "as it was");

    // The CSV goes the same way, and is saved where it can be.
    content.png = false;
    content.csv = "curve,x (Hz),y (dB)\n";
    const auto csv = scratch / "curves.csv";
    v.onExportFileChosen (csv, content);
    EXPECT_EQ (v.parts().statusLine, "Saved curves.csv");
    EXPECT_EQ (textOf (csv), "curve,x (Hz),y (dB)\r\n");
}
} // namespace
