#include "report/FileReplacement.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); // hidden ones too
}

// Readers of a report folder (a browser, a script) must never find half a file, and a failed
// write must not cost the file that stood there.
TEST (FileReplacement, ATargetIsReplacedWholeOrNotAtAll)
{
    const trelka::test::ScratchFolder scratch;
    const auto target = scratch / "chart.png";
    ASSERT_TRUE (target.replaceWithText ("old"));

    juce::File seenTemporary;
    EXPECT_FALSE (replaceFile (target, [&] (const juce::File& temporary)
    {
        seenTemporary = temporary;
        EXPECT_EQ (temporary.getParentDirectory(), scratch.get()); // a sibling: the rename stays on one file system
        EXPECT_TRUE (temporary.getFileName().startsWith ("."));   // hidden while it is written
        temporary.replaceWithText ("half");
        return false;
    }));
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_FALSE (seenTemporary.exists());
    EXPECT_EQ (filesIn (scratch.get()), 1);

    EXPECT_TRUE (replaceFile (target, [] (const juce::File& temporary) { return temporary.replaceWithText ("new"); }));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (filesIn (scratch.get()), 1);
}

TEST (FileReplacement, TextGetsCrLfLineEndsAndNoByteOrderMark)
{
    const trelka::test::ScratchFolder scratch;
    const auto target = scratch / "a/b.txt";
    ASSERT_TRUE (replaceWithCrLfText (target, juce::String::fromUTF8 ("one\ntwo\r\n\xc3\xa9\n")));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes, juce::MemoryBlock ("one\r\ntwo\r\n\xc3\xa9\r\n", 14));
}

TEST (FileReplacement, AFolderInTheWayIsNeverRemoved)
{
    const trelka::test::ScratchFolder scratch;
    ASSERT_TRUE ((scratch / "results.json").createDirectory()); // empty: it could be removed
    EXPECT_FALSE (replaceWithCrLfText (scratch / "results.json", "{}"));
    EXPECT_TRUE ((scratch / "results.json").isDirectory());
    EXPECT_EQ (filesIn (scratch.get()), 1);
}
} // namespace
