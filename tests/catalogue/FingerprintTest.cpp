#include "FileTimes.h"

#include "catalogue/Fingerprint.h"
#include "tests/JucePrinters.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::fingerprint;
using trelka::test::setModifiedMs;

// 2023-11-14 22:13:20 UTC, a whole second; the cases' times are offsets from it in ms.
constexpr juce::int64 t0 = 1700000000000;

class Fingerprint : public ::testing::Test
{
protected:
    trelka::test::ScratchFolder scratch { "trelka-fingerprint" };

    // A file of `size` bytes at the path below the scratch folder, modified at t0 + offsetMs.
    juce::File file (const juce::String& path, int size, juce::int64 offsetMs)
    {
        const auto made = scratch / path;
        made.getParentDirectory().createDirectory();
        EXPECT_TRUE (made.replaceWithText (juce::String::repeatedString ("x", size)));
        EXPECT_TRUE (setModifiedMs (made, t0 + offsetMs));
        return made;
    }

    void link (const juce::String& path, const juce::String& target)
    {
        (scratch / path).getParentDirectory().createDirectory();
        ASSERT_EQ (symlink (target.toRawUTF8(), (scratch / path).getFullPathName().toRawUTF8()), 0) << path;
    }

    static juce::String expected (juce::int64 bytes, juce::int64 latestOffsetMs)
    {
        return juce::String (bytes) + "/" + juce::String (t0 + latestOffsetMs);
    }
};

TEST_F (Fingerprint, CountsEveryFileUnderContentsExceptTheExcludedOnes)
{
    file ("B.vst3/Contents/x86_64-linux/B.so", 100, 1250);
    file ("B.vst3/Contents/Resources/notes.txt", 20, 500);
    file ("B.vst3/Contents/Resources/a/b/c/deep.bin", 3, 900);
    file ("B.vst3/Contents/.hidden", 4, 100);
    // Not counted: outside Contents, the module description, the bench's own scanner.
    file ("B.vst3/outside.txt", 1000, 9000);
    file ("B.vst3/Contents/Resources/moduleinfo.json", 1000, 9000);
    file ("B.vst3/Contents/moduleinfo.json", 1000, 9000);
    file ("B.vst3/Contents/Resources/TrelkaScanner", 1000, 9000);
    file ("B.vst3/Contents/Resources/trelkascanner.exe", 1000, 9000);
    // Counted: the exclusion of moduleinfo.json is exact.
    file ("B.vst3/Contents/Resources/ModuleInfo.json", 7, 300);

    EXPECT_EQ (fingerprint (scratch / "B.vst3"), expected (100 + 20 + 3 + 4 + 7, 1250));
}

TEST_F (Fingerprint, SingleFilesMissingPathsAndEmptyBundles)
{
    file ("Single.vst3", 42, 1999);
    (scratch / "NoContents.vst3").createDirectory();
    (scratch / "EmptyContents.vst3/Contents").createDirectory();
    file ("ContentsIsAFile.vst3/Contents", 5, 0);

    const std::pair<const char*, juce::String> cases[] = {
        { "Single.vst3", expected (42, 1999) },
        { "Missing.vst3", "0/0" },
        { "NoContents.vst3", "0/0" },
        { "EmptyContents.vst3", "0/0" },
        { "ContentsIsAFile.vst3", "0/0" },
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ (fingerprint (scratch / path), text) << path;
}

TEST_F (Fingerprint, ARewriteOfTheSameSizeWithinOneSecondShows)
{
    const auto module = file ("B.vst3/Contents/x86_64-linux/B.so", 10, 0);
    const auto before = fingerprint (scratch / "B.vst3");
    ASSERT_TRUE (setModifiedMs (module, t0 + 400));
    EXPECT_NE (fingerprint (scratch / "B.vst3"), before);
    EXPECT_EQ (fingerprint (scratch / "B.vst3"), expected (10, 400));
}

TEST_F (Fingerprint, LinksAreFollowedOnceAndNeverInACircle)
{
    const auto shared = file ("Shared/library.so", 50, 700);
    file ("B.vst3/Contents/x86_64-linux/B.so", 10, 200);
    link ("B.vst3/Contents/x86_64-linux/library.so", shared.getFullPathName());
    link ("B.vst3/Contents/Resources", "../../Shared");
    link ("B.vst3/Contents/Dangling", "nowhere");
    // Each of these leads back to a folder already walked.
    link ("B.vst3/Contents/x", ".");
    link ("B.vst3/Contents/y", ".");
    link ("B.vst3/Contents/x86_64-linux/up", "..");
    link ("B.vst3/Contents/again", (scratch / "B.vst3/Contents").getFullPathName());
    // A chain of links: z leads to w, which leads to Contents itself.
    link ("B.vst3/Contents/w", ".");
    link ("B.vst3/Contents/z", "w");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto text = fingerprint (scratch / "B.vst3");
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // library.so counts twice: once through its own link, once inside the linked Resources.
    EXPECT_EQ (text, expected (10 + 50 + 50, 700));
    EXPECT_LT (elapsed, 1000.0);
}

TEST_F (Fingerprint, AWalkTooDeepOrTooLongStopsWithAMark)
{
    // Sixteen folders below Contents are walked; the seventeenth is not.
    juce::String sixteen = "B.vst3/Contents", seventeen = "C.vst3/Contents";
    for (int level = 1; level <= 16; ++level)
        sixteen += "/" + juce::String (level);
    for (int level = 1; level <= 17; ++level)
        seventeen += "/" + juce::String (level);
    file (sixteen + "/bottom", 5, 10);
    file ("C.vst3/Contents/top", 3, 20);
    file (seventeen + "/bottom", 5, 10);

    EXPECT_EQ (fingerprint (scratch / "B.vst3"), expected (5, 10));
    EXPECT_EQ (fingerprint (scratch / "C.vst3"), expected (3, 20) + "+");

    // 20,001 files of one byte each, all of the same time: the first 20,000 are counted.
    const auto folder = scratch / "Many.vst3/Contents/files";
    ASSERT_TRUE (folder.createDirectory());
    for (int i = 0; i <= 20000; ++i)
    {
        const auto path = folder.getChildFile (juce::String (i)).getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::write (fd, "x", 1), 1);
        ::close (fd);
        ASSERT_TRUE (setModifiedMs (juce::File (path), t0));
    }
    EXPECT_EQ (fingerprint (scratch / "Many.vst3"), expected (20000, 0) + "+");
}
} // namespace
