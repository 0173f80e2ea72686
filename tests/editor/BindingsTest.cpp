// What the main view's keys, knobs and selectors are bound to: every write is one gesture on a
// parameter of the processor's trees, and every widget follows its parameter.

#include "tests/editor/EditorBench.h"
#include "tests/ui/WidgetTestSupport.h"
#include "editor/ParameterAttachments.h"
#include "editor/Tabs.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::test::GestureLog;

using Bindings = EditorBench;

// Whether the browser's UNLOAD key can be pressed.
bool unloadEnabled (PluginBrowser& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* key = dynamic_cast<trelka::ui::TextKey*> (child); key != nullptr && key->getText() == "UNLOAD")
            return key->isEnabled();
    // A false alone would pass for a disabled key where the caller expects one, so the missing key
    // is recorded as a failure of its own.
    ADD_FAILURE() << "no UNLOAD key";
    return false;
}

TEST_F (Bindings, EachTabKeyWritesItsTabInOneGesture)
{
    openEditor();
    auto& tab = *processor->getSettingsTree().getParameter ("tab");
    for (int j = 0; j < 12; ++j)
    {
        SCOPED_TRACE (tabNames[static_cast<size_t> (j)]);
        // The start always differs from j, since a click that left the value as it was could not
        // show the one change expected below. It is set before the log exists, so that only the
        // click is counted.
        setSettingValue ("tab", j == 0 ? 11.0f : 0.0f); // from somewhere else
        GestureLog log (tab);
        // The callback is called directly, without a mouse event, so the test covers what the key
        // is bound to and not how it is hit.
        view().parts().tabKeys[static_cast<size_t> (j)]->onClick();
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
        EXPECT_EQ (log.changes, 1);
        EXPECT_EQ (log.faults, 0);
        EXPECT_FLOAT_EQ (settingValue ("tab"), (float) j);
        // The header follows: the key of the tab shown is on, every other off.
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ (view().parts().tabKeys[static_cast<size_t> (k)]->isOn(), k == j) << k;
    }
}

TEST_F (Bindings, AnUnknownSettingReadsZeroAndWritesNothing)
{
    openEditor();
    auto& settings = processor->getSettingsTree();
    // The whole tree is compared as text, so a write that landed on some other setting would show
    // as well.
    const auto before = settings.copyState().toXmlString();
    EXPECT_EQ (view().getSetting ("no such setting"), 0);
    view().setSetting ("no such setting", 1.0f);
    EXPECT_EQ (settings.copyState().toXmlString(), before);
}

TEST_F (Bindings, ToggleKeysWriteTheOppositeOfWhatTheyShow)
{
    openEditor();
    struct Case
    {
        const char* id;
        // Each row finds its key through a function without captures, because the table is built
        // without the view and the key is looked up in the loop.
        trelka::ui::TextKey* (*key) (MainView&);
    };
    const Case cases[] = {
        { "live", [] (MainView& v) { return &v.parts().liveKey; } },
        { "difference", [] (MainView& v) { return &v.parts().differenceKey; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& key = *c.key (view());
        auto& parameter = *processor->getSettingsTree().getParameter (c.id);
        // Both directions are tried: a key that wrote 1 at each click would pass from 0 and fail
        // from 1.
        for (const auto from : { 0.0f, 1.0f })
        {
            setSettingValue (c.id, from);
            // The key must show the starting value before the click; otherwise its state
            // afterwards would not prove that it followed the parameter.
            ASSERT_EQ (key.isOn(), from != 0.0f);
            GestureLog log (parameter);
            key.onClick();
            EXPECT_FLOAT_EQ (settingValue (c.id), 1.0f - from);
            EXPECT_EQ (log.begins, 1);
            EXPECT_EQ (log.ends, 1);
            EXPECT_EQ (log.changes, 1);
            EXPECT_EQ (key.isOn(), from == 0.0f);
        }
    }
}

TEST_F (Bindings, KnobsAndSelectorsFollowTheirSettings)
{
    openEditor();
    auto& v = view();
    struct Case
    {
        const char* id;
        trelka::ui::Segmented* selector;
        float value;
    };
    const Case cases[] = {
        { "view", &v.parts().viewSelector, 3 },     { "hview", &v.parts().hviewSelector, 1 }, { "dview", &v.parts().dviewSelector, 2 },
        { "yview", &v.parts().yviewSelector, 3 },   { "tview", &v.parts().tviewSelector, 1 }, { "pview", &v.parts().pviewSelector, 1 },
        { "aview", &v.parts().aviewSelector, 1 },   { "iview", &v.parts().iviewSelector, 2 }, { "rview", &v.parts().rviewSelector, 3 },
        { "lview", &v.parts().lviewSelector, 4 },   { "qmode", &v.parts().qmodeSelector, 2 }, { "qview", &v.parts().qviewSelector, 3 },
        { "channel", &v.parts().channelSelector, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_TRUE (c.selector->isEnabled());
        // Only the parameter is written here, never the selector, so the selection can change only
        // by following it. The value is the selector's index itself, not a share of the range.
        setSettingValue (c.id, c.value);
        EXPECT_EQ (c.selector->getSelected(), (int) c.value);
    }

    // Knob values are in the parameter's own units too: -24 and 1500, not 0 to 1.
    setSettingValue ("level", -24.0f);
    EXPECT_FLOAT_EQ (v.parts().levelKnob.getValue(), -24.0f);
    setSettingValue ("freq", 1500.0f);
    EXPECT_FLOAT_EQ (v.parts().frequencyKnob.getValue(), 1500.0f);

    // The view's own tooltips replace the parameter names that binding set.
    EXPECT_EQ (v.parts().levelKnob.getTooltip(), "Peak level of the test signal");
    EXPECT_EQ (v.parts().frequencyKnob.getTooltip(), "Frequency of the test sine");
    EXPECT_EQ (v.parts().channelSelector.getTooltip(), "The output measured: left, right, mid or side");
}

TEST_F (Bindings, TheListenKeyFollowsListenAndIsBoundOnlyWhenItExists)
{
    openEditor();
    EXPECT_TRUE (view().hasListenAttachment());
    const char* texts[] = { "LISTEN A", "LISTEN B", "LISTEN DRY" };
    // Counting down leaves LISTEN A for last, when the key has just shown LISTEN B, so its text
    // must come from the change and cannot be left over from the start.
    for (int index : { 2, 1, 0 })
    {
        auto* listen = &processor->getListenParameter();
        // setValueNotifyingHost takes a value from 0 to 1, so the index is converted first.
        listen->setValueNotifyingHost (listen->convertTo0to1 ((float) index));
        EXPECT_EQ (view().parts().listenKey.getText(), texts[index]);
    }

    // A tree without "listen" (the SETTINGS tree has none) gives no attachment.
    EXPECT_EQ (attachToParameter (processor->getSettingsTree(), "listen", [] (float) {}), nullptr);
    // The same id in the tree that has it gives an attachment, which shows that the null above is
    // due to the missing parameter.
    EXPECT_NE (attachToParameter (processor->getParameterTree(), "listen", [] (float) {}), nullptr);
}

TEST_F (Bindings, SlotKeysOpenTheBrowserForTheirSlot)
{
    // Only slot A is filled, so UNLOAD must be enabled for A and disabled for B.
    load (0, "gain:0");
    openEditor();
    auto& v = view();
    struct Case
    {
        trelka::ui::TextKey* key;
        int slot;
        bool unloadable;
    };
    for (const auto& c : { Case { &v.parts().slotKeyA, 0, true }, Case { &v.parts().slotKeyB, 1, false } })
    {
        SCOPED_TRACE (c.slot);
        // In the second round the browser is still open from slot A's click; closing it first
        // makes its visibility the work of this click.
        v.parts().browser.close();
        c.key->onClick();
        EXPECT_TRUE (v.parts().browser.isVisible());
        EXPECT_EQ (v.parts().browser.getSlot(), c.slot);
        EXPECT_EQ (unloadEnabled (v.parts().browser), c.unloadable);
        EXPECT_EQ (v.parts().browser.getBounds(), v.contentArea());
    }
}

TEST_F (Bindings, UnloadingFromTheBrowserShowsAtOnce)
{
    load (0, "gain:0");
    openEditor();
    auto& v = view();
    EXPECT_EQ (v.parts().slotKeyA.getText(), "A  REFERENCE GAIN");
    // Without waiting for the measurement, up to 10000 ms, the check for a null resultA at the end
    // could pass because there had never been a result.
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return v.parts().resultA != nullptr; }, 10000));

    // Nothing is waited for after this call: the slot, the key texts, the result and the chart's
    // message must all be up to date when the callback returns.
    v.parts().browser.onUnload (0);
    EXPECT_EQ (processor->getSlot (0).getInstance(), nullptr);
    EXPECT_EQ (v.parts().slotKeyA.getText(), "A  LOAD A PLUG-IN");
    EXPECT_FALSE (v.parts().editKeyA.isEnabled());
    EXPECT_EQ (v.parts().resultA, nullptr); // the twin's result went with the plug-in
    EXPECT_EQ (v.parts().chart.getMessage(), "Load a plug-in in slot A");
}

TEST_F (Bindings, ClosingTheHelpSwitchesItsKeyOff)
{
    openEditor();
    auto& v = view();
    // The view and its key are switched on separately by hand, so onClose has to reset both;
    // hiding the view alone would leave the key lit.
    v.parts().helpView.setVisible (true);
    v.parts().helpKey.setOn (true);
    v.parts().helpView.onClose();
    EXPECT_FALSE (v.parts().helpView.isVisible());
    EXPECT_FALSE (v.parts().helpKey.isOn());
}
} // namespace
