/*
 * Writes JSON values to a file and parses them back, to check what a script would receive. Values
 * that are not finite become null, keys stay in the order given, and the text is UTF-8 with CR LF
 * line ends. The second test covers a target that cannot be replaced.
 */
#include "report/ReportJson.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;

// results.json is read by scripts: what they parse back is what counts, never the digits JUCE
// chooses to print.
TEST (ReportJson, WritesNullForMissingValuesAndKeepsTheKeyOrder)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // "zeta" stands before "alpha", so sorting the keys would show.
    const auto root = makeJsonObject ({
        { "zeta", toJsonNumber (1.0 / 3.0) },
        { "alpha", toJsonArray ({ -300.0, nan, 1.5, inf, -inf, 0.1 }) },
        { "missing", toJsonNumber (nan) },
        { "latency", juce::var (64) },
        { "B", juce::var() },
        { "name", juce::String::fromUTF8 ("Gain \"2\" \xc3\xa9") },
    });

    const trelka::test::ScratchFolder scratch;
    const auto file = scratch / "out/results.json";
    ASSERT_TRUE (writeJsonFile (file, root));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // The first byte is read next, so an empty file has to stop the test here.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_NE (static_cast<unsigned char> (bytes[0]), 0xef); // no byte-order mark
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs taken out, a line feed that is left must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')); // every line end is CR LF

    juce::var parsed;
    // The length is passed along because the loaded bytes have no terminating zero.
    ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize())), parsed).wasOk());
    auto* object = parsed.getDynamicObject();
    ASSERT_NE (object, nullptr);

    juce::StringArray keys;
    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());
    EXPECT_EQ (keys, juce::StringArray ({ "zeta", "alpha", "missing", "latency", "B", "name" }));

    EXPECT_NEAR (static_cast<double> (parsed["zeta"]), 1.0 / 3.0, 1.0e-6);
    const auto* array = parsed["alpha"].getArray();
    ASSERT_NE (array, nullptr);
    // Missing values keep their place as null: six go in and six come out, so an index still means
    // the same point.
    ASSERT_EQ (array->size(), 6);
    EXPECT_EQ (static_cast<double> ((*array)[0]), -300.0); // no level stays a number
    EXPECT_TRUE ((*array)[1].isVoid());
    EXPECT_EQ (static_cast<double> ((*array)[2]), 1.5);
    EXPECT_TRUE ((*array)[3].isVoid());
    EXPECT_TRUE ((*array)[4].isVoid());
    EXPECT_NEAR (static_cast<double> ((*array)[5]), 0.1, 1.0e-12);
    EXPECT_TRUE (parsed["missing"].isVoid());
    // An integer must come back as one, not as 64.0.
    EXPECT_TRUE (parsed["latency"].isInt() || parsed["latency"].isInt64());
    EXPECT_EQ (static_cast<int> (parsed["latency"]), 64);
    // A missing key would read as void too; the key list above shows that "B" is there with a
    // null.
    EXPECT_TRUE (parsed["B"].isVoid());
    EXPECT_EQ (parsed["name"].toString(), juce::String::fromUTF8 ("Gain \"2\" \xc3\xa9"));
}

TEST (ReportJson, AFileThatCannotBeWrittenSaysSo)
{
    const trelka::test::ScratchFolder scratch;
    // A folder under the file's name makes the write fail, and it must outlive the attempt.
    ASSERT_TRUE ((scratch / "results.json").createDirectory());
    EXPECT_FALSE (writeJsonFile (scratch / "results.json", makeJsonObject ({ { "a", 1 } })));
    EXPECT_TRUE ((scratch / "results.json").isDirectory());
}
} // namespace
