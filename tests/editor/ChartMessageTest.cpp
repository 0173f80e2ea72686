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
        bool ofTheView; // the result is of what the view shows
        bool measuring; // LIVE is on, or a RUN waits for A
        const char* silence;
        const char* expected;
    };
    const Case cases[] = {
        { "Load B to null it against A", false, false, "x", &failed, true, true, silent, "Load B to null it against A" },
        { "", false, false, "x", &failed, true, true, silent, "Load a plug-in in slot A" },
        { "", true, false, "refused", &failed, true, true, silent, "Cannot measure: refused" },
        { "", false, true, "refused", &failed, true, true, "", "the plug-in produced NaN" }, // A's twin error needs A
        { "", true, true, "", &failed, true, true, silent, "the plug-in produced NaN" },
        { "", true, false, "", &good, true, true, silent, silent },
        // The view's own result is in: never "Measuring...", which would then stand for ever.
        { "", true, false, "", &good, true, true, "", nothingToDrawText },
        { "", true, false, "", &good, true, false, "", nothingToDrawText },
        // A result of another view: measuring while LIVE is on or a RUN waits, else nothing runs.
        { "", true, false, "", &good, false, true, "", "Measuring..." },
        { "", true, false, "", &good, false, false, "", "Press RUN to measure the plug-in" },
        { "", true, false, "", nullptr, false, true, "", "Measuring..." },
        { "", false, true, "", nullptr, false, false, "", "Press RUN to measure the plug-in" },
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
        input.resultAIsTheView = c.ofTheView;
        input.measuring = c.measuring;
        input.silence = c.silence;
        EXPECT_EQ (chooseChartMessage (input), c.expected);
    }
}
} // namespace
