/*
 * Checks how raw parameter values, all floats, become a measurement choice: the twin's settings,
 * the live flag and the probe mode. Most tests fill a MeasurementSettingsValues by hand and call
 * mapMeasurementSettings directly. The others start from a processor, to show that its parameter
 * defaults map to the expected choice and that a changed qmode reaches the probe engine.
 */
#include "processor/SettingsMapping.h"
#include "processor/TrelkaProcessor.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::MeasurementSettingsValues;
using trelka::plugin::mapMeasurementSettings;

// Each row sets a tab and at most one sub-view, then checks the whole choice. Tab 2 with dview 0
// to 3 gives kinds 2 to 5, for example, while tab 3 gives 6, 7, 8 and 8 again, since its last two
// views share a kind. Tabs 8 to 10 turn live off even when the live value is 1.
TEST (SettingsMapping, TabAndViewChooseKindFrequencyAndLive)
{
    struct Case
    {
        float tab;
        const char* view; // the sub-view set to `viewValue`, or null
        float viewValue;
        // The raw input value, which is not always 0 or 1: 0.4 must come out as off.
        float live;
        int kind;
        // Either the 440 put in or 997, the fixed frequency for kinds that ignore the freq
        // setting.
        float frequency;
        bool liveOut;
    };

    // "freq" is 440 throughout: it reaches only the kinds measured at one frequency.
    const Case cases[] = {
        { 0, nullptr, 0, 1, 0, 997, true },
        { 1, nullptr, 0, 1, 1, 997, true },
        { 2, "dview", 0, 1, 2, 440, true },
        { 2, "dview", 1, 1, 3, 440, true },
        { 2, "dview", 2, 1, 4, 997, true },
        { 2, "dview", 3, 1, 5, 997, true },
        { 3, "yview", 0, 1, 6, 440, true },
        { 3, "yview", 1, 1, 7, 440, true },
        { 3, "yview", 2, 1, 8, 440, true },
        { 3, "yview", 3, 1, 8, 440, true },
        { 4, "tview", 0, 1, 9, 997, true },
        { 4, "tview", 1, 1, 10, 997, true },
        { 5, "aview", 0, 1, 11, 997, true },
        { 5, "aview", 1, 1, 12, 997, true },
        { 6, "iview", 0, 1, 13, 997, true },
        { 6, "iview", 1, 1, 14, 997, true },
        { 6, "iview", 2, 1, 15, 440, true },
        { 6, "iview", 3, 1, 16, 997, true },
        { 7, nullptr, 0, 1, 0, 997, true },
        { 8, nullptr, 0, 1, 0, 997, false },
        { 9, nullptr, 0, 1, 0, 997, false },
        { 10, nullptr, 0, 1, 0, 997, false },
        { 11, nullptr, 0, 1, 17, 997, true },
        { 0, nullptr, 0, 0, 0, 997, false },
        { 11, nullptr, 0, 0.4f, 17, 997, false },
        { 2, "dview", 1.4f, 1, 3, 440, true }, // a raw choice value rounds to its index
    };

    for (const auto& c : cases)
    {
        // Built anew for each row, so a sub-view set by one row cannot leak into the next.
        MeasurementSettingsValues values;
        values.tab = c.tab;
        values.live = c.live;
        values.freq = 440.0f;
        values.level = -7.5f;
        values.channel = 3.0f;
        if (c.view != nullptr)
        {
            const juce::String view (c.view);
            // A reference, so the assignment below changes the chosen member of values. The last
            // branch takes any name not matched before it, so a new sub-view in the table needs a
            // branch of its own.
            auto& field = view == "dview" ? values.dview
                        : view == "yview" ? values.yview
                        : view == "tview" ? values.tview
                        : view == "aview" ? values.aview
                                          : values.iview;
            field = c.viewValue;
        }

        const auto choice = mapMeasurementSettings (values);
        const auto label = "tab " + juce::String (c.tab) + (c.view != nullptr ? " " + juce::String (c.view) : "");
        // Compared as a number, which ties the test to the order of the kinds: inserting one in
        // the middle shifts the rows after it.
        EXPECT_EQ (static_cast<int> (choice.twin.kind), c.kind) << label;
        EXPECT_EQ (choice.twin.frequencyHz, c.frequency) << label;
        EXPECT_EQ (choice.twin.levelDb, -7.5f) << label;
        EXPECT_EQ (choice.twin.channel, 3) << label;
        EXPECT_EQ (choice.live, c.liveOut) << label;
    }
}

// Tabs 8 and 10 are included because live is off there; the probe mode must come through all the
// same.
TEST (SettingsMapping, ProbeModeIsTheQmodeIndexOnEveryTab)
{
    for (const auto tab : { 0.0f, 8.0f, 10.0f })
        for (int mode = 0; mode < 4; ++mode)
        {
            MeasurementSettingsValues values;
            values.tab = tab;
            values.qmode = static_cast<float> (mode);
            EXPECT_EQ (mapMeasurementSettings (values).probeMode, mode);
        }
}

// The defaults exist both as parameter values and in a default Twin::Settings. The first check
// makes the two agree, and the literal values after it catch a change made to both at once.
TEST (SettingsMapping, AFreshProcessorsSettingsGiveTheDefaults)
{
    trelka::plugin::TrelkaProcessor processor;
    const auto choice = mapMeasurementSettings (trelka::plugin::readMeasurementSettings (processor.getSettingsTree()));
    EXPECT_EQ (choice.twin, trelka::plugin::Twin::Settings {});
    EXPECT_EQ (static_cast<int> (choice.twin.kind), 0);
    EXPECT_EQ (choice.twin.levelDb, -18.0f);
    EXPECT_EQ (choice.twin.frequencyHz, 997.0f);
    EXPECT_EQ (choice.twin.channel, 0);
    EXPECT_TRUE (choice.live);
    EXPECT_EQ (choice.probeMode, 0);
}
} // namespace

namespace
{
TEST (SettingsMapping, TheProbeEngineTakesTheModeChosenInTheSettings)
{
    trelka::plugin::TrelkaProcessor processor;
    EXPECT_EQ (processor.getProbeEngine().mode.load(), 0);
    auto* qmode = processor.getSettingsTree().getParameter ("qmode");
    // Starting from 0, each mode differs from the one before, so every step is a real change that
    // has to be passed on.
    for (const auto mode : { 2, 1, 3, 0 })
    {
        // The parameter takes a normalised value from 0 to 1, so the mode index is converted
        // first. The engine is read straight afterwards, so the change must arrive within this
        // call.
        qmode->setValueNotifyingHost (qmode->convertTo0to1 (static_cast<float> (mode)));
        EXPECT_EQ (processor.getProbeEngine().mode.load(), mode);
    }
}
} // namespace
