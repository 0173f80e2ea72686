// What the status block says of the twins' running jobs.

#include "editor/MeasuringLine.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

// Only the kind is set. The other settings keep their defaults, so the expected texts hang on
// kind, refinement and seconds alone.
MeasuringJob job (MeasurementKind kind, bool refined, double seconds)
{
    Twin::Settings settings;
    settings.kind = kind;
    return { settings, refined, seconds };
}

TEST (MeasuringLine, NamesTheJobsOfAAndBAndTheLongestTimeSoFar)
{
    using Jobs = std::array<std::optional<MeasuringJob>, 2>;
    struct Case
    {
        const char* what;
        Jobs jobs;
        const char* line;
    };
    // A job that is not refined is left out until it has run for a second: 0.4 and 0.2 add no
    // text, 1.0 does. The time is the longer of the jobs shown, cut to whole seconds, so 3.2 and
    // 5.7 read 5 S. Jobs alike in kind and refinement are named once; otherwise both names stand,
    // A's first.
    const Case cases[] = {
        { "nothing runs", Jobs {}, "" },
        { "a quick job under a second", Jobs { job (MeasurementKind::response, false, 0.4), std::nullopt }, "" },
        { "A's refined sweep", Jobs { job (MeasurementKind::response, true, 12.9), std::nullopt },
          "MEASURING A: REFINED RESPONSE  -  12 S" },
        { "B alone", Jobs { std::nullopt, job (MeasurementKind::thdAgainstLevel, false, 1.0) },
          "MEASURING B: THD AGAINST LEVEL  -  1 S" },
        { "both, the same", Jobs { job (MeasurementKind::harmonics, true, 3.2), job (MeasurementKind::harmonics, true, 5.7) },
          "MEASURING A AND B: REFINED HARMONICS  -  5 S" },
        { "both, one quick", Jobs { job (MeasurementKind::decay, true, 2.0), job (MeasurementKind::decay, false, 1.5) },
          "MEASURING A AND B: REFINED DECAY, DECAY  -  2 S" },
        { "B's quick job not yet told", Jobs { job (MeasurementKind::scope, true, 4.0), job (MeasurementKind::scope, false, 0.2) },
          "MEASURING A: REFINED SCOPE  -  4 S" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (measuringLine (c.jobs), c.line) << c.what;
}

TEST (MeasuringLine, AJobsTimeCountsFromItsStartAcrossTheCountersWrap)
{
    Twin::Running running;
    // The start lies 256 ms before the 32-bit counter wraps and the reading 256 ms after it, so
    // unsigned subtraction gives 512 ms.
    running.startedMs = 0xffffff00u;
    const auto measuring = measuringJob (running, 0x00000100u);
    ASSERT_TRUE (measuring.has_value());
    EXPECT_DOUBLE_EQ (measuring->seconds, 0.512);
    EXPECT_FALSE (measuringJob (std::nullopt, 5).has_value());
}
} // namespace
