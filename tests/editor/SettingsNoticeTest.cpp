// A settings file the bench cannot read is kept aside; the status line says so, once.

#include "processor/SettingsFile.h"
#include "tests/editor/EditorBench.h"

namespace
{
using trelka::test::EditorBench;

TEST_F (EditorBench, ASettingsFileKeptAsideIsToldOnce)
{
    const auto settings = home.get().getChildFile (".config/Corvane Audio/Trelka/Settings.xml");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES><VALUE name=\"favourites\" val=\"cut short"));

    // The browser reads the favourites when the editor opens.
    openEditor();
    const juce::String notice ("Unreadable Settings.xml kept aside: defaults used");
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return view().parts().statusLine == notice; }, 10000));
    EXPECT_TRUE (view().statusLines().contains (notice.toUpperCase()));
    EXPECT_TRUE (settings.getSiblingFile ("Settings.xml.unreadable").existsAsFile());

    view().parts().statusLine.clear();
    trelka::test::pumpFor (200);
    EXPECT_EQ (view().parts().statusLine, "");
}
} // namespace
