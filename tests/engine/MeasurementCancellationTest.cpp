/*
 * Runs eight measurements against one shared device whose job is already cancelled, and expects
 * each to let Cancelled out before the device counts a block. A table pairs a name with a
 * callable, and the loop runs them in turn, the name marking any failure.
 */
#include "engine/Aliasing.h"
#include "engine/AttackRelease.h"
#include "engine/Intermodulation.h"
#include "engine/Multitone.h"
#include "engine/Scope.h"
#include "engine/SineAnalysis.h"
#include "engine/StaticCurve.h"
#include "engine/ThdSweep.h"

#include "tests/engine/TestDevices.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
TEST (MeasurementCancellation, EveryMeasurementLetsCancelledThrough)
{
    trelka::test::CancelFlag flag;
    flag.cancelled = true;
    trelka::test::DelayDevice device (48000.0, 0, 0);
    // The device holds only a pointer; flag is declared first, so it is destroyed after the
    // device.
    device.job = &flag;

    trelka::SineSettings sine;
    trelka::AliasingSettings aliasing;
    aliasing.sweepSeconds = 0.5;
    const auto multitone = trelka::makeMultitone (48000.0, 1024, 8, -12.0);

    const std::pair<const char*, std::function<void()>> measurements[] = {
        { "sine", [&] { trelka::measureSine (device, sine, 0); } },
        { "thd", [&] { trelka::measureThdAgainstLevel (device, 997.0, { -6.0 }, 0); } },
        { "aliasing", [&] { trelka::measureAliasing (device, aliasing, 0); } },
        { "imd", [&] { trelka::measureIntermodulation (device, trelka::ImdSettings(), 0); } },
        { "static", [&] { trelka::measureStaticCurve (device, 997.0, -20.0, 0.0, 10.0, 0.01, 0); } },
        { "attack", [&] { trelka::measureAttackRelease (device, 997.0, -30.0, -10.0, 0.1, 0.5, 0); } },
        { "scope", [&] { trelka::measureScope (device, 997.0, { -6.0 }, 0); } },
        { "multitone", [&] { trelka::measureMultitone (device, multitone, 0.01, 0); } },
    };
    for (const auto& [name, measure] : measurements)
    {
        // Reset for each case, since a block counted by one measurement would otherwise fail the
        // later ones too.
        device.blocksDone = 0;
        EXPECT_THROW (measure(), trelka::Cancelled) << name;
        EXPECT_EQ (device.blocksDone, 0) << name;
    }
}
} // namespace
