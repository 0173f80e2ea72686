// The shortcuts, handed to the view as JUCE delivers them: tabs and views by the arrows, the
// command letters, listening, help, the browser, full screen.

#include "tests/editor/EditorBench.h"
#include "tests/ui/WidgetTestSupport.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;

using Keys = EditorBench;

// A press as a keyboard sends it: the key code is the upper-case letter whatever the modifiers,
// and just the text character follows Shift. So 'r' gives code 'R' with text 'r', and with Shift
// code 'R' with text 'R'. A character without case, such as '?', passes through unchanged.
juce::KeyPress letter (char c, juce::ModifierKeys modifiers = {})
{
    const auto text = modifiers.isShiftDown() ? juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c)
                                              : (juce::juce_wchar) c;
    return juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c), modifiers, text);
}

// For keys that type nothing, such as the arrows, F keys and escape: the text character is 0.
juce::KeyPress code (int keyCode, juce::ModifierKeys modifiers = {})
{
    return juce::KeyPress (keyCode, modifiers, 0);
}

// The return value of keyPressed says whether the view took the key; the setting read afterwards
// says what the key did. The two are checked separately because a key can be taken and still
// change nothing.
TEST_F (Keys, TheArrowsStepThroughTheTabsInTheirOrderAndTheViewsOfATab)
{
    openEditor();
    auto& v = view();
    v.setSetting ("tab", 0.0f);
    // The order is that of the keys on screen, not of the indices: PROGRAM, index 11, comes
    // between 6 and 7. Twelve steps from 0 visit each tab once and end on 0 again.
    const int visits[] = { 1, 2, 3, 4, 5, 6, 11, 7, 8, 9, 10, 0 };
    for (const auto expected : visits)
    {
        EXPECT_TRUE (v.keyPressed (code (juce::KeyPress::rightKey)));
        EXPECT_EQ (v.getSetting ("tab"), expected);
    }
    // Left from the first tab wraps to the last in that order, which is 10 and not 11.
    EXPECT_TRUE (v.keyPressed (code (juce::KeyPress::leftKey)));
    EXPECT_EQ (v.getSetting ("tab"), 10);
    EXPECT_TRUE (v.keyPressed (code (juce::KeyPress::leftKey)));
    EXPECT_EQ (v.getSetting ("tab"), 9);

    // Down on LIVE: SPECTRUM, TRANSFER, LOUDNESS, GAIN, STEREO and back.
    v.setSetting ("tab", 7.0f);
    v.setSetting ("lview", 0.0f);
    for (const auto expected : { 1, 2, 3, 4, 0 })
    {
        EXPECT_TRUE (v.keyPressed (code (juce::KeyPress::downKey)));
        EXPECT_EQ (v.getSetting ("lview"), expected);
    }

    // Up on LINEAR from MAGNITUDE: IMPULSE.
    v.setSetting ("tab", 0.0f);
    v.setSetting ("view", 0.0f);
    // Attached after the settings above, so it counts the key press alone. One press must be one
    // whole gesture: a begin with its matching end.
    trelka::test::GestureLog gestures (*processor->getSettingsTree().getParameter ("view"));
    EXPECT_TRUE (v.keyPressed (code (juce::KeyPress::upKey)));
    EXPECT_EQ (v.getSetting ("view"), 3);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // CHECKS has no views: handled, nothing moves.
    v.setSetting ("tab", 10.0f);
    EXPECT_TRUE (v.keyPressed (code (juce::KeyPress::downKey)));
    EXPECT_EQ (v.getSetting ("tab"), 10);
    // The 3 left by the Up press above is still there, so Down on CHECKS does not reach into
    // another tab's view.
    EXPECT_EQ (v.getSetting ("view"), 3);
}

TEST_F (Keys, LettersActInEitherCaseButNotWithCtrlOrAlt)
{
    load (0, "gain:0");
    // Off before the editor opens, so the first L below has a known state to turn on.
    setSettingValue ("live", 0.0f);
    openEditor();
    auto& v = view();

    EXPECT_FALSE (v.keyPressed (letter ('r', juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (v.keyPressed (letter ('r', juce::ModifierKeys::altModifier)));
    // An empty status line shows that the refused presses started no measurement either.
    EXPECT_EQ (v.parts().statusLine, "");
    EXPECT_TRUE (v.keyPressed (letter ('r', juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (v.parts().statusLine, "Measuring with a long sweep...");
    // The sweep ends before LIVE changes, which would cancel it.
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return v.parts().resultA != nullptr && v.parts().resultA->refined; }, 60000));

    EXPECT_TRUE (v.keyPressed (letter ('l')));
    EXPECT_EQ (v.getSetting ("live"), 1);
    EXPECT_TRUE (v.parts().liveKey.isOn());
    EXPECT_TRUE (v.keyPressed (letter ('L', juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (v.getSetting ("live"), 0);

    // H holds A's result, C forgets every held one.
    EXPECT_TRUE (v.keyPressed (letter ('h')));
    // The sweep waited for above has left a result for A, and one press holds it once.
    EXPECT_EQ (processor->getHeldResults().size(), 1u);
    EXPECT_TRUE (v.parts().clearKey.isEnabled());
    EXPECT_TRUE (v.keyPressed (letter ('c')));
    EXPECT_TRUE (processor->getHeldResults().empty());

    // Letters without a command are reported as not handled.
    EXPECT_FALSE (v.keyPressed (letter ('x')));
    EXPECT_FALSE (v.keyPressed (letter ('q')));
}

// Off the LINEAR tab the difference key is disabled. D is still taken there, but the setting stays
// as it was; with both slots loaded, the tab is what makes the difference between the two halves
// of this test.
TEST_F (Keys, DTogglesTheDifferenceOnlyWhereItsKeyIsEnabled)
{
    load (0, "gain:0");
    load (1, "gain:0");
    openEditor();
    auto& v = view();
    v.setSetting ("difference", 0.0f);

    v.setSetting ("tab", 1.0f);
    EXPECT_TRUE (v.keyPressed (letter ('d')));
    EXPECT_EQ (v.getSetting ("difference"), 0);

    v.setSetting ("tab", 0.0f);
    EXPECT_TRUE (v.keyPressed (letter ('d')));
    EXPECT_EQ (v.getSetting ("difference"), 1);
    EXPECT_TRUE (v.parts().differenceKey.isOn());
    EXPECT_TRUE (v.keyPressed (letter ('D', juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (v.getSetting ("difference"), 0);
}

// S goes to B in one case, when A is heard and B holds a plug-in. From B, from the dry input or
// with B empty it goes to A.
TEST_F (Keys, SSwapsWhatIsHeardBetweenAAndB)
{
    struct Case
    {
        bool loadB;
        // Index of the listen parameter before the press: 0 is A, 1 is B, 2 is the dry input. The
        // next field uses the same indices for what is heard afterwards.
        int listening;
        int heard;
        const char* status;
    };
    const Case cases[] = {
        { true, 0, 1, "Listening to B" },
        { true, 1, 0, "Listening to A" },
        { true, 2, 0, "Listening to A" }, // from the dry input
        { false, 0, 0, "Listening to A" }, // B empty
        { false, 1, 0, "Listening to A" },
    };
    load (0, "gain:0");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.listening) + (c.loadB ? " with B" : ""));
        // The processor lives through all the rounds, so B has to be emptied again for the cases
        // without it, or the plug-in of an earlier round would still be there.
        if (c.loadB)
            load (1, "gain:0");
        else
            processor->unloadSlot (1);
        auto& listen = processor->getListenParameter();
        listen = c.listening;
        openEditor();
        // Made after the starting value is set and the editor is open, so neither can add to the
        // counts.
        trelka::test::GestureLog gestures (listen);
        EXPECT_TRUE (view().keyPressed (letter ('s')));
        EXPECT_EQ (listen.getIndex(), c.heard);
        EXPECT_EQ (view().parts().statusLine, c.status);
        // One complete gesture is expected even where the value stays the same, as in the fourth
        // case, which starts on A and ends on A.
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_EQ (view().parts().listenKey.getText(), c.heard == 1 ? "LISTEN B" : "LISTEN A");
        // Each round gets an editor of its own, so the status line and the key's text cannot be
        // left over from the round before.
        editor.reset();
    }
}

TEST_F (Keys, EscapeClosesTheHelpThenTheBrowserThenGoesOn)
{
    openEditor();
    auto& v = view();
    EXPECT_TRUE (v.keyPressed (letter ('?')));
    EXPECT_TRUE (v.parts().helpView.isVisible());
    EXPECT_TRUE (v.parts().helpKey.isOn());
    // Opened with "?" and closed with F1: both keys work the same toggle, and the help key's light
    // follows it.
    EXPECT_TRUE (v.keyPressed (code (juce::KeyPress::F1Key)));
    EXPECT_FALSE (v.parts().helpView.isVisible());
    EXPECT_FALSE (v.parts().helpKey.isOn());

    // Help over the browser: showing the help closed the browser, so the browser opens after.
    v.parts().helpKey.onClick();
    v.parts().slotKeyA.onClick();
    ASSERT_TRUE (v.parts().helpView.isVisible());
    ASSERT_TRUE (v.parts().browser.isVisible());

    // While the browser is open it has every key but escape.
    EXPECT_FALSE (v.keyPressed (letter ('r')));
    EXPECT_FALSE (v.keyPressed (code (juce::KeyPress::rightKey)));
    EXPECT_EQ (v.parts().statusLine, "");

    // Shift is held to show that escape works with it too.
    const auto escape = code (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier);
    // One escape closes one layer. The help goes first although the browser lies in front of it,
    // the browser goes second, and the third press is not taken.
    EXPECT_TRUE (v.keyPressed (escape));
    EXPECT_FALSE (v.parts().helpView.isVisible());
    EXPECT_FALSE (v.parts().helpKey.isOn());
    EXPECT_TRUE (v.parts().browser.isVisible());
    EXPECT_TRUE (v.keyPressed (escape));
    EXPECT_FALSE (v.parts().browser.isVisible());
    EXPECT_FALSE (v.keyPressed (escape)); // full screen's to take

    // Showing the help closes the browser.
    v.parts().slotKeyB.onClick();
    v.showHelp (true);
    EXPECT_FALSE (v.parts().browser.isVisible());
    // The help opens on the page of the tab being shown.
    EXPECT_EQ (v.parts().helpView.getTab(), v.getSetting ("tab"));
}

TEST_F (Keys, F11AndFToggleFullScreen)
{
    openEditor();
    int toggles = 0;
    // The view asks for the change through this callback, so counting calls is enough and no
    // window has to change.
    view().onToggleFullScreen = [&] { ++toggles; };
    EXPECT_TRUE (view().keyPressed (code (juce::KeyPress::F11Key)));
    EXPECT_TRUE (view().keyPressed (letter ('f')));
    EXPECT_TRUE (view().keyPressed (letter ('F', juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (toggles, 3);
    // The callback refers to the local counter, while the view belongs to the fixture and outlives
    // this body. Clearing it ends that reference and also sets up the last check.
    view().onToggleFullScreen = nullptr;
    EXPECT_TRUE (view().keyPressed (letter ('f'))); // handled even without a window to change
}
} // namespace
