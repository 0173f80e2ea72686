#include "catalogue/ScannerFile.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
TEST (ScannerFile, NextToTheCodeOrInsideTheEnclosingBundle)
{
    const trelka::test::ScratchFolder scratch { "trelka-scanner-file" };
    const auto& root = scratch.get();

    struct Case
    {
        const char* runningCode;
        const char* scanner;
    };

    const Case cases[] = {
        { "app/Corvane Trelka", "app/TrelkaScanner" },
        { "Trelka.vst3/Contents/x86_64-linux/Trelka.so", "Trelka.vst3/Contents/Resources/TrelkaScanner" },
        { "Trelka.VST3/Contents/x86_64-linux/Trelka.so", "Trelka.VST3/Contents/Resources/TrelkaScanner" },
        // The nearest bundle counts, however deep the module lies inside it.
        { "Outer.vst3/Contents/Inner.vst3/Contents/x86_64-linux/lib/Trelka.so",
          "Outer.vst3/Contents/Inner.vst3/Contents/Resources/TrelkaScanner" },
        { "Tools.vst3/Contents/bin/Corvane Trelka", "Tools.vst3/Contents/Resources/TrelkaScanner" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.runningCode);
        const auto code = root.getChildFile (c.runningCode);
        ASSERT_TRUE (code.getParentDirectory().createDirectory());
        EXPECT_EQ (trelka::plugin::scannerFileFor (code), root.getChildFile (c.scanner));
    }

    // The walk only climbs through folders that exist: a bundle above a missing folder is not seen.
    const auto lost = root.getChildFile ("Trelka.vst3/Contents/gone/Trelka.so");
    EXPECT_EQ (trelka::plugin::scannerFileFor (lost), lost.getSiblingFile ("TrelkaScanner"));

    // This test program runs from no bundle: the scanner is expected beside it.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    EXPECT_EQ (trelka::plugin::scannerFile(), self.getSiblingFile ("TrelkaScanner"));
}
} // namespace
