// The program started with settings files that JUCE's own XML parser cannot survive: the
// window's settings and the bench's Settings.xml, each nested 100,000 elements deep. JUCE's
// recursive parser ended the program with a segmentation fault at every start.

#include "tests/e2e/ProgramHarness.h"

namespace
{
using namespace trelka::e2e;

TEST_F (WholeProgram, StartsWithDefaultsAndKeepsSettingsFilesItCannotReadAside)
{
    std::string deep = "<?xml version=\"1.0\"?>\n<PROPERTIES>";
    for (int i = 0; i < 100000; ++i)
        deep += "<VALUE name=\"x\">";
    const auto benchSettings = home.getChildFile (".config/Corvane Audio/Trelka/Settings.xml");
    ASSERT_NO_FATAL_FAILURE (start ({}, [&] {
        for (const auto& file : { settingsFile, benchSettings })
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithData (deep.data(), deep.size());
        }
    }));

    ASSERT_TRUE (closesCleanly (*program, home));

    // Each file as the user had it, byte for byte, beside the one the program uses now.
    for (const auto& file : { settingsFile, benchSettings })
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock kept;
        ASSERT_TRUE (file.getSiblingFile (file.getFileName() + ".unreadable").loadFileAsData (kept));
        EXPECT_TRUE (kept.matches (deep.data(), deep.size()));
    }
    // The window's settings started from defaults and now hold the bench's state.
    const auto xml = savedProcessorState (settingsFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TRELKA"));
}
} // namespace
