// The pointer's read-out writes each value with the precision of its kind and its unit.

#include "ui/ReadoutValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using trelka::ui::Chart;
using trelka::ui::readoutValue;

TEST (ReadoutValue, ThePrecisionOfEachKind)
{
    const Chart::Axis dBc { 1, -120.0, 0.0, "dBc", 0 };
    const Chart::Axis dBFS { 1, -220.0, 10.0, "dBFS", 0 };
    const Chart::Axis dB { 1, -12.0, 12.0, "dB", 1 };
    const Chart::Axis lufs { 1, -60.0, 0.0, "LUFS", 0 };
    const Chart::Axis ms { 1, 0.0, 2000.0, "ms", 0 };
    const Chart::Axis percent { 1, 0.0, 10.0, "%", 1 };
    const Chart::Axis degrees { 1, -180.0, 180.0, "deg", 0 };
    const Chart::Axis seconds { 1, -30.0, 0.0, "s", 0 };
    const Chart::Axis fullScale { 1, -1.0, 1.0, "FS", 2 };
    const Chart::Axis hz { 0, 20.0, 20000.0, "Hz", 0 };
    struct Case
    {
        double value;
        const Chart::Axis& axis;
        const char* text;
    };
    const Case cases[] = {
        { -81.1544, dBc, "-81.2 dBc" },     // dB to 0.1, whatever the axis' own ticks carry
        { 3.04, dBc, "+3.0 dBc" },          // a relative level above zero keeps its plus
        { -50.4588, dBFS, "-50.5 dBFS" },   // an absolute level carries none
        { 0.04, dB, "+0.0 dB" },
        { -0.04, dB, "0.0 dB" },            // never "-0.0"
        { -23.06, lufs, "-23.1 LUFS" },
        { 516.167, ms, "516 ms" },          // ms whole from 100 up
        { 63.26, ms, "63.3 ms" },           // to 0.1 below
        { 99.96, ms, "100 ms" },            // where 0.1 would round to 100.0
        { 0.01234, percent, "0.012 %" },    // 2 significant digits
        { 0.5, percent, "0.50 %" },
        { 12.34, percent, "12 %" },
        { 179.6, degrees, "180 deg" },
        { -12.345, seconds, "-12.3 s" },    // 3 significant digits
        { -0.4567, fullScale, "-0.46 FS" }, // the axis' own decimals
        { 1234.0, hz, "1.23 kHz" },
        { NAN, dBc, "n/a" },                // no value: a gap
        { INFINITY, dB, "n/a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readoutValue (c.value, c.axis), c.text) << c.value << " " << c.axis.unit;
}
} // namespace
