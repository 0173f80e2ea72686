// The editor's geometry: the saved size and scale, the size menu, resizing and its limits.

#include "tests/editor/EditorBench.h"
#include "editor/EditorGeometry.h"
#include "editor/SizeMenu.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;

using Editor = EditorBench;

TEST_F (Editor, OpensAtTheSavedSizeAndScaleClampedAndWritesThemBack)
{
    struct Case
    {
        int savedIndex;
        float savedScale;
        int width, height; // the base size times the clamped scale
        int index;
        float scale;
        const char* key;
    };
    const Case cases[] = {
        { 5, 3.0f, 2880, 1728, 2, 2.0f, "200%" },   // Large 1440 x 864 at 2
        { -1, 0.5f, 935, 561, 0, 0.85f, "85%" },    // Small 1100 x 660 at 0.85
        { 1, 1.0f, 1240, 744, 1, 1.0f, "100%" },    // Medium as it is
        { 0, 1.25f, 1375, 825, 0, 1.25f, "125%" },  // Small at 1.25
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.savedIndex) + " " + juce::String (c.savedScale));
        auto& opened = openEditor (c.savedIndex, c.savedScale);
        EXPECT_EQ (opened.getWidth(), c.width);
        EXPECT_EQ (opened.getHeight(), c.height);
        EXPECT_EQ (processor->getEditorSizeIndex(), c.index);
        EXPECT_FLOAT_EQ (processor->getEditorScale(), c.scale);
        EXPECT_EQ (view().parts().scaleKey.getText(), c.key);

        // The view keeps its base size and is scaled to fill the editor.
        const auto& base = editorSizes[static_cast<size_t> (c.index)];
        EXPECT_EQ (view().getBounds(), juce::Rectangle<int> (0, 0, base.width, base.height));
        const auto corner = juce::Point<float> ((float) base.width, (float) base.height).transformedBy (view().getTransform());
        EXPECT_NEAR (corner.x, (float) c.width, 1.0e-3f);
        EXPECT_NEAR (corner.y, (float) c.height, 1.0e-3f);
        editor.reset();
    }
}

TEST_F (Editor, SizeMenuChoicesKeepTheOtherHalfOfTheGeometry)
{
    struct Case
    {
        int index;
        float scale;
        int result;
        int width, height;
        const char* key;
    };
    const Case cases[] = {
        { 1, 1.25f, 2, 1550, 930, "125%" }, // "Medium" at 1.25: 1240 x 744 scaled
        { 0, 1.0f, 250, 1650, 990, "150%" }, // "150 %" on Small: 1100 x 660 times 1.5
        { 0, 1.0f, 300, 2200, 1320, "200%" },
        { 2, 0.85f, 1, 935, 561, "85%" },    // "Small" at 0.85
        { 2, 1.0f, 3, 1440, 864, "100%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        auto& opened = openEditor (c.index, c.scale);
        opened.sizeMenuChosen (c.result, false);
        EXPECT_EQ (opened.getWidth(), c.width);
        EXPECT_EQ (opened.getHeight(), c.height);
        EXPECT_EQ (view().parts().scaleKey.getText(), c.key);
        editor.reset();
    }
}

TEST_F (Editor, DraggingSetsTheScaleWithinTheLimitsOfTheBaseSize)
{
    auto& opened = openEditor (0, 1.0f);

    auto* limits = opened.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 935); // 0.85 x 1100
    EXPECT_EQ (limits->getMinimumHeight(), 561); // 0.85 x 660
    EXPECT_EQ (limits->getMaximumWidth(), 2200);
    EXPECT_EQ (limits->getMaximumHeight(), 1320);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 5.0 / 3.0);

    opened.setSize (1650, 990);
    EXPECT_FLOAT_EQ (opened.getScale(), 1.5f);
    EXPECT_EQ (view().parts().scaleKey.getText(), "150%");
    EXPECT_EQ (processor->getEditorSizeIndex(), 0);
    EXPECT_FLOAT_EQ (processor->getEditorScale(), 1.5f);

    // A drag past the limits stops at them, and the height follows the width.
    opened.setBoundsConstrained ({ 0, 0, 3000, 1400 });
    EXPECT_EQ (opened.getWidth(), 2200);
    EXPECT_EQ (opened.getHeight(), 1320);
    EXPECT_FLOAT_EQ (opened.getScale(), 2.0f);
    opened.setBoundsConstrained ({ 0, 0, 400, 240 });
    EXPECT_EQ (opened.getWidth(), 935);
    EXPECT_EQ (opened.getHeight(), 561);
    EXPECT_FLOAT_EQ (opened.getScale(), 0.85f);
}

// A host may resize the editor; JUCE's standalone window may not, since it reads that once, after
// sizing itself to the editor, and would size itself again with a wider border: a window manager
// slow to grant the first size had JUCE read it back after the second, and a saved 125 % came up
// as 124 %. There the editor's own corner is how the user resizes it.
TEST_F (Editor, OnlyAHostMayResizeItTheStandaloneWindowLeavesThatToTheCorner)
{
    const auto hasCorner = [] (juce::Component& component)
    {
        for (auto* child : component.getChildren())
            if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
                return true;
        return false;
    };
    auto& hosted = openEditor (0, 1.25f);
    EXPECT_TRUE (hosted.isResizable());
    EXPECT_TRUE (hasCorner (hosted));
    editor.reset();

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TrelkaProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (standalone.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    standalone.setEditorGeometry (0, standalone.getEditorScale());
    standalone.setEditorGeometry (standalone.getEditorSizeIndex(), 1.25f);
    std::unique_ptr<TrelkaEditor> opened (dynamic_cast<TrelkaEditor*> (standalone.createEditor()));
    ASSERT_NE (opened, nullptr);
    EXPECT_FALSE (opened->isResizable());
    EXPECT_TRUE (hasCorner (*opened));
    EXPECT_EQ (opened->getWidth(), 1375);
    EXPECT_FLOAT_EQ (standalone.getEditorScale(), 1.25f);

    // Its size menu and the corner's constrained drags still resize it within the limits.
    opened->setBoundsConstrained ({ 0, 0, 1650, 990 });
    EXPECT_EQ (opened->getBounds(), juce::Rectangle<int> (0, 0, 1650, 990));
    EXPECT_FLOAT_EQ (standalone.getEditorScale(), 1.5f);
    opened->setEditorSize (2, 1.0f);
    EXPECT_FALSE (opened->isResizable());
    EXPECT_EQ (opened->getWidth(), 1440);
}

// The items of a menu as "id text" with " *" for a ticked one; headers as "[text]".
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            items.add ("[" + item.text + "]");
        else
            items.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
    }
    return items;
}

TEST (SizeMenu, OffersFullScreenSizesAndScalesWithTheCurrentOnesTicked)
{
    EXPECT_EQ (itemsOf (makeSizeMenu (0, 1.5f, false)),
               juce::StringArray ({ "4 Full screen", "[Size]", "1 Small *", "2 Medium", "3 Large", "[Scale]", "185 85 %",
                                    "200 100 %", "225 125 %", "250 150 % *", "275 175 %", "300 200 %" }));
    EXPECT_EQ (itemsOf (makeSizeMenu (2, 1.0f, true)), juce::StringArray ({ "1 Exit full screen" }));
}

TEST_F (Editor, AfterAFreeResizeNoScaleIsTicked)
{
    auto& opened = openEditor (1, 1.0f);
    opened.setSize (1699, 1019); // 1.37 x 1240, rounded
    EXPECT_NEAR (opened.getScale(), 1.37f, 0.001f);
    EXPECT_EQ (view().parts().scaleKey.getText(), "137%");

    juce::Array<int> ticked;
    const auto menu = makeSizeMenu (opened.getSizeIndex(), opened.getScale(), false);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().itemID);
    EXPECT_EQ (ticked, juce::Array<int> { 2 }); // Medium only
}

TEST (SizeMenu, EachResultAsksForItsChoice)
{
    struct Case
    {
        int result;
        bool fullScreen;
        SizeMenuChoice::Action action;
        int index;
        float scale;
    };
    // Shown at Medium, 125 %.
    const Case cases[] = {
        { 0, false, SizeMenuChoice::nothing, 1, 1.25f },
        { 4, false, SizeMenuChoice::enterFullScreen, 1, 1.25f },
        { 1, false, SizeMenuChoice::resize, 0, 1.25f },
        { 3, false, SizeMenuChoice::resize, 2, 1.25f },
        { 185, false, SizeMenuChoice::resize, 1, 0.85f },
        { 300, false, SizeMenuChoice::resize, 1, 2.0f },
        { 1, true, SizeMenuChoice::leaveFullScreen, 1, 1.25f },
        { 2, true, SizeMenuChoice::nothing, 1, 1.25f },
        { 250, true, SizeMenuChoice::nothing, 1, 1.25f },
        { 199, false, SizeMenuChoice::nothing, 1, 1.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.result) + (c.fullScreen ? " in full screen" : ""));
        const auto choice = sizeMenuChoice (c.result, c.fullScreen, 1, 1.25f);
        EXPECT_EQ (choice.action, c.action);
        EXPECT_EQ (choice.sizeIndex, c.index);
        EXPECT_FLOAT_EQ (choice.scale, c.scale);
    }
}

TEST_F (Editor, TwinsAreOpenExactlyWhileAnEditorExists)
{
    load (0, "gain:0");
    EXPECT_FALSE (processor->areTwinsOpen());
    openEditor();
    EXPECT_TRUE (processor->areTwinsOpen());
    EXPECT_TRUE (trelka::test::pumpUntil ([&] { return processor->getTwin (0).getResult() != nullptr; }, 10000));
    editor.reset();
    EXPECT_FALSE (processor->areTwinsOpen());
}
} // namespace
