/*
 * Checks how a report gets its own folder: the name is built from the time and plug-in A, the
 * folder is made under a parent, and a marker file inside says that the report is incomplete. The
 * names are built from one fixed time, so they can be compared literally. The file system tests
 * work in scratch folders or a temporary home, so the user's own documents stay untouched.
 */
#include "report/ReportFolder.h"
#include "tests/ScratchFolder.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

const juce::Time noon (2024, 2, 9, 12, 5, 7, 0, true); // 9 March 2024, local time (months from 0)

// A cut inside a character of several bytes leaves a broken sequence at the end, which this check
// finds.
bool isValidUtf8 (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    return juce::CharPointer_UTF8::isValidString (utf8.c_str(), static_cast<int> (utf8.size()));
}

// Characters that are not legal in a file name are dropped, not replaced, so "1/2" becomes "12",
// and spaces at the end go too. Dollar signs, brackets, ampersands and apostrophes stay.
TEST (ReportFolder, NameIsTheTimeAndPlugInALegalForFiles)
{
    struct Case
    {
        juce::String plugin, name;
    };
    const Case cases[] = {
        { "Reference Gain", "2024-03-09 12-05-07 Reference Gain" },
        { "EQ: 1/2 \"Pro\"?", "2024-03-09 12-05-07 EQ 12 Pro" },
        { "Comp  ", "2024-03-09 12-05-07 Comp" },
        { "$(touch X) \"q\" <b>&'", "2024-03-09 12-05-07 $(touch X) q b&'" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (reportFolderName (noon, c.plugin), c.name) << c.plugin;
}

// Linux takes at most 255 bytes in a file name; 128 characters of four bytes each are 512.
TEST (ReportFolder, LongNamesAreCutAt200BytesBetweenCharacters)
{
    const auto fourBytes = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9"); // one character, four bytes
    const auto twoBytes = juce::String::fromUTF8 ("\xc3\xa9");
    struct Case
    {
        juce::String plugin;
        // The sums below are the date part plus the plug-in part: "2024-03-09 12-05-07 " takes 20
        // bytes, which leaves 180 of the 200. Four-byte characters fill that exactly, 45 x 4 =
        // 180; an "x" and two-byte ones reach 1 + 89 x 2 = 179.
        size_t bytes;
    };
    const Case cases[] = {
        { juce::String::repeatedString (fourBytes, 127), 20 + 180 }, // 45 of them fit after the date
        { "x" + juce::String::repeatedString (twoBytes, 200), 20 + 179 }, // a 90th would end at byte 201
        { juce::String::repeatedString ("y", 300), 20 + 108 },          // JUCE's own 128 characters
    };
    for (const auto& c : cases)
    {
        const auto name = reportFolderName (noon, c.plugin);
        EXPECT_EQ (name.getNumBytesAsUTF8(), c.bytes);
        EXPECT_TRUE (isValidUtf8 (name));
        EXPECT_TRUE (name.startsWith ("2024-03-09 12-05-07 "));
    }

    const trelka::test::ScratchFolder scratch;
    juce::File folder;
    juce::String error;
    // The longest name is also made on disk, to show that the file system takes it.
    EXPECT_TRUE (makeReportFolder (scratch.get(), reportFolderName (noon, cases[0].plugin), folder, error)) << error;
    EXPECT_TRUE (folder.isDirectory());
}

TEST (ReportFolder, ASecondReportOfTheSameSecondGetsItsOwnFolder)
{
    const trelka::test::ScratchFolder scratch;
    const auto parent = scratch / "Documents/Corvane Trelka/Reports"; // made with its parents
    const juce::String name = "2024-03-09 12-05-07 Gain";

    juce::StringArray made;
    for (int i = 0; i < 3; ++i)
    {
        juce::File folder;
        juce::String error;
        ASSERT_TRUE (makeReportFolder (parent, name, folder, error)) << error;
        EXPECT_EQ (folder.getParentDirectory(), parent);
        // The marker is there as soon as the folder is, so a report that stops at any later point
        // is already marked.
        EXPECT_EQ (incompleteMarker (folder).loadFileAsString(), juce::String (stillWriting) + "\r\n");
        made.add (folder.getFileName());
    }
    // The first folder has the plain name, and the count starts at 2 with the second.
    EXPECT_EQ (made, juce::StringArray (name, name + " (2)", name + " (3)"));
}

TEST (ReportFolder, AFolderThatCannotBeMadeIsNamed)
{
    const trelka::test::ScratchFolder scratch;
    ASSERT_TRUE ((scratch / "Reports").replaceWithText ("a file where the folder should go"));

    juce::File folder;
    juce::String error;
    EXPECT_FALSE (makeReportFolder (scratch / "Reports", "2024-03-09 12-05-07 Gain", folder, error));
    // The message names the report folder that was asked for, not the file that blocks its parent.
    EXPECT_EQ (error, "cannot create " + (scratch / "Reports/2024-03-09 12-05-07 Gain").getFullPathName());
    // On failure the caller's folder stays empty, so it cannot be taken for a usable path.
    EXPECT_EQ (folder, juce::File());
}

TEST (ReportFolder, MarkerCarriesTheReason)
{
    const trelka::test::ScratchFolder scratch;
    ASSERT_TRUE (markIncomplete (scratch.get(), "cancelled during Harmonics"));
    EXPECT_EQ (incompleteMarker (scratch.get()), scratch / "INCOMPLETE.txt");
    EXPECT_EQ ((scratch / "INCOMPLETE.txt").loadFileAsString(), "cancelled during Harmonics\r\n");
}

TEST (ReportFolder, DefaultFolderIsInTheUsersDocuments)
{
    // Has to exist before the first call, as the default is worked out from the home folder.
    const trelka::test::TemporaryHome home;
    EXPECT_EQ (defaultReportFolder(), home.get().getChildFile ("Documents/Corvane Trelka/Reports"));

    // The desktop's own documents folder, when it names one that exists.
    ASSERT_TRUE (home.get().getChildFile ("Papers").createDirectory());
    ASSERT_TRUE (home.get().getChildFile (".config").createDirectory());
    // The second call must see this new file, so the answer cannot be kept from the first one.
    // $HOME stands for the temporary home here.
    ASSERT_TRUE (home.get().getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"));
    EXPECT_EQ (defaultReportFolder(), home.get().getChildFile ("Papers/Corvane Trelka/Reports"));
}
} // namespace
