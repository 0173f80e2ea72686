/*
 * Feeds results through holdResult and checks which ones the list keeps and what heldCurveName
 * calls them. A curve's number comes from its place in the list, so it changes as older results
 * drop out.
 */
#include "editor/HeldCurves.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

std::shared_ptr<const Twin::Result> result (const juce::String& pluginName, const juce::String& message = {})
{
    auto made = std::make_shared<Twin::Result>();
    made->pluginName = pluginName;
    made->message = message;
    return made;
}

TEST (HeldCurves, KeepTheSixNewestAndNumberThemFromTheOldest)
{
    HeldResults held;
    std::vector<std::shared_ptr<const Twin::Result>> made;
    for (int i = 1; i <= 7; ++i)
    {
        // Seven results go in for six places. Keeping every pointer here lets the checks compare
        // identity, and name the one pushed out.
        made.push_back (result ("Plug " + juce::String (i)));
        EXPECT_TRUE (holdResult (held, made.back()));
    }

    ASSERT_EQ (held.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (held[i], made[i + 1]);
        // The second result became the first: H1, named after its own plug-in.
        EXPECT_EQ (heldCurveName (held, *held[i]), "H" + juce::String ((int) i + 1) + "  Plug " + juce::String ((int) i + 2));
    }
    // Plug 1 has left the list, so it has no place to number and is named HOLD.
    EXPECT_EQ (heldCurveName (held, *made[0]), "HOLD  Plug 1");
}

TEST (HeldCurves, NeverHoldNothingOrAFailure)
{
    HeldResults held { result ("Kept") };
    EXPECT_FALSE (holdResult (held, nullptr));
    EXPECT_FALSE (holdResult (held, result ("Broken", "the plug-in refused a second instance")));
    ASSERT_EQ (held.size(), 1u);
    EXPECT_EQ (held[0]->pluginName, "Kept");
}
} // namespace
