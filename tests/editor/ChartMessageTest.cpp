#include "editor/ChartMessage.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

TEST (ChartMessage, TheFirstReasonThatAppliesWins)
{
    Twin::Result failed;
    failed.message = "the plug-in produced NaN";
    const Twin::Result good;
    const char* const silent = "A: no signal came out (an instrument needs notes)";

    struct Case
    {
        const char* viewMessage;
        bool a, b;
        const char* twinError;
        const Twin::Result* result;
        bool live;
        const char* silence;
        const char* expected;
    };
    const Case cases[] = {
        { "Load B to null it against A", false, false, "x", &failed, true, silent, "Load B to null it against A" },
        { "", false, false, "x", &failed, true, silent, "Load a plug-in in slot A" },
        { "", true, false, "refused", &failed, true, silent, "Cannot measure: refused" },
        { "", false, true, "refused", &failed, true, "", "the plug-in produced NaN" }, // A's twin error needs A
        { "", true, true, "", &failed, true, silent, "the plug-in produced NaN" },
        { "", true, false, "", &good, true, silent, silent },
        { "", true, false, "", &good, false, "", "Measuring..." },
        { "", true, false, "", nullptr, true, "", "Measuring..." },
        { "", false, true, "", nullptr, false, "", "Press RUN to measure the plug-in" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        ChartMessageInput input;
        input.viewMessage = c.viewMessage;
        input.slotALoaded = c.a;
        input.slotBLoaded = c.b;
        input.twinErrorA = c.twinError;
        input.resultA = c.result;
        input.twinALive = c.live;
        input.silence = c.silence;
        EXPECT_EQ (chooseChartMessage (input), c.expected);
    }
}
} // namespace
