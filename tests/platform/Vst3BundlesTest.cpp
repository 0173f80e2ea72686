/*
 * Checks where trelka looks for VST3 bundles, which ones it finds and in what order, and which
 * folder the file chooser opens in. The searches run on temporary trees, with results made
 * relative to the tree so that they compare as plain text. Tests that involve the user's own
 * folder set up a temporary home first, since the default folders depend on it.
 */
#include "platform/Vst3Bundles.h"
#include "tests/JucePrinters.h"
#include "tests/TemporaryHome.h"
#include "tests/TemporaryTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace
{
using trelka::test::TemporaryTree;

juce::StringArray relativeTo (const juce::File& root, const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (file.getRelativePathFrom (root));
    return paths;
}

// For comparisons where the order within a folder does not matter. It sorts its own copy, so the
// caller can still check the order of the original.
juce::StringArray sorted (juce::StringArray paths)
{
    paths.sort (false);
    return paths;
}

TEST (Vst3Bundles, StandardFoldersOnLinux)
{
    trelka::test::TemporaryHome home;
    const auto folders = trelka::standardVst3Folders();
    ASSERT_EQ (folders.size(), 3);
    EXPECT_EQ (folders[0], juce::File ("/usr/lib/vst3"));
    EXPECT_EQ (folders[1], juce::File ("/usr/local/lib/vst3"));
    EXPECT_EQ (folders[2], home.get().getChildFile (".vst3"));
}

TEST (Vst3Bundles, BundlesInARootAndOneVendorFolderDown)
{
    // A path ending in "/" makes a folder, any other a file. Single.vst3 shows that a plain file
    // counts as a bundle too. Hidden.vst3 and Nested.vst3 lie inside bundles, which are not
    // searched, and TooDeep.vst3 lies two folders below the root.
    const TemporaryTree tree { { "root/Direct.vst3/Contents/x86_64-linux/", "" },
                               { "root/Single.vst3", "" },
                               { "root/notes.txt", "" },
                               { "root/Vendor/Vended.vst3/Contents/Resources/", "" },
                               { "root/Vendor/Inner.vst3/Contents/Nested.vst3/", "" },
                               { "root/Vendor/Sub/TooDeep.vst3/", "" },
                               { "root/Direct.vst3/Contents/Hidden.vst3/", "" },
                               { "root/Empty/", "" } };
    const auto found = relativeTo (tree.root(), trelka::findVst3Bundles ({ tree / "root" }));

    EXPECT_EQ (sorted (found),
               juce::StringArray ({ "root/Direct.vst3", "root/Single.vst3", "root/Vendor/Inner.vst3",
                                    "root/Vendor/Vended.vst3" }));
    // Everything directly in the root comes before the vendor folders' bundles.
    EXPECT_LT (std::max (found.indexOf ("root/Direct.vst3"), found.indexOf ("root/Single.vst3")),
               std::min (found.indexOf ("root/Vendor/Inner.vst3"), found.indexOf ("root/Vendor/Vended.vst3")));
}

TEST (Vst3Bundles, RootsInTheirGivenOrderAndMissingOnesAddNothing)
{
    const TemporaryTree tree { { "first/B.vst3/", "" },
                               { "second/A.vst3/", "" },
                               { "file-root", "" } };
    // B before A shows that the results follow the roots and are not sorted by name across them. A
    // root that is a file is passed over just like a missing one.
    EXPECT_EQ (relativeTo (tree.root(),
                           trelka::findVst3Bundles ({ tree / "missing", tree / "first", tree / "file-root", tree / "second" })),
               juce::StringArray ({ "first/B.vst3", "second/A.vst3" }));
    EXPECT_EQ (relativeTo (tree.root(), trelka::findVst3Bundles ({ tree / "second", tree / "first" })),
               juce::StringArray ({ "second/A.vst3", "first/B.vst3" }));
    EXPECT_TRUE (trelka::findVst3Bundles ({ tree / "missing" }).isEmpty());
    EXPECT_TRUE (trelka::findVst3Bundles (juce::Array<juce::File>()).isEmpty());
}

TEST (Vst3Bundles, ABundleReachedThroughALinkIsListedTwice)
{
    const TemporaryTree tree { { "root/Vendor/P.vst3/", "" } };
    // The link sits directly in the root and its target in a vendor folder, so the search meets
    // both paths. Neither is resolved to the other, hence two entries for one bundle.
    ASSERT_EQ (symlink ((tree / "root/Vendor/P.vst3").getFullPathName().toRawUTF8(),
                        (tree / "root/Link.vst3").getFullPathName().toRawUTF8()),
               0);
    EXPECT_EQ (sorted (relativeTo (tree.root(), trelka::findVst3Bundles ({ tree / "root" }))),
               juce::StringArray ({ "root/Link.vst3", "root/Vendor/P.vst3" }));
}

TEST (Vst3Bundles, TheUsersFolderIsSearchedByDefault)
{
    trelka::test::TemporaryHome home;
    const auto bundle = home.get().getChildFile (".vst3/Vendor/Mine.vst3");
    ASSERT_TRUE (bundle.createDirectory());
    // Asks whether the bundle is among the results rather than the sole one, because the machine's
    // system folders may hold bundles of their own.
    EXPECT_TRUE (trelka::findVst3Bundles().contains (bundle));
}
TEST (Vst3Bundles, TheFileChooserStartsInTheUsersFolderFirst)
{
    trelka::test::TemporaryHome home;
    const TemporaryTree tree { { "system/", "" }, { "local/", "" }, { "user/", "" }, { "a-file", "" } };
    const auto system = tree / "system", local = tree / "local", user = tree / "user";

    struct Case
    {
        juce::Array<juce::File> folders;
        juce::File expected;
    };
    // The last folder in the list that exists wins: with system, local and a missing one, that is
    // local. With none left, the home folder is the answer.
    const Case cases[] {
        { { system, local, user }, user },
        { { system, local, tree / "missing" }, local },
        { { system, tree / "missing", tree / "a-file" }, system }, // a file is no folder
        { { tree / "missing" }, home.get() },
        { {}, home.get() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::vst3ChooserFolder (c.folders), c.expected) << c.expected.getFullPathName();

    // The standard folders: the user's ~/.vst3 once it exists.
    const auto mine = home.get().getChildFile (".vst3");
    // The user's folder comes last among the standard ones, so it wins whether or not the system
    // folders exist on this machine.
    ASSERT_TRUE (mine.createDirectory());
    EXPECT_EQ (trelka::vst3ChooserFolder(), mine);
}
} // namespace
