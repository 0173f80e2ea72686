#include "engine/ResponseBins.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using trelka::ResponseValue;

// Eleven bins of 2 Hz from 100 Hz: a notch of -40 dB at 104 Hz and a peak of +30 dB at 112 Hz on
// a flat 0 dB, and a phase that falls 10° a bin.
trelka::ResponseBins fixture()
{
    trelka::ResponseBins bins;
    bins.firstHz = 100.0;
    bins.binHz = 2.0;
    bins.magnitudeDb = { 0, 0, -40, 0, 0, 0, 30, 0, 0, 0, 0 };
    for (int b = 0; b < 11; ++b)
        bins.phaseDeg.push_back (-10.0 * b);
    return bins;
}

TEST (ResponseBins, ReadsBetweenTwoBinsAndNothingOutsideThem)
{
    const auto bins = fixture();
    struct Case { ResponseValue which; double hz; double value; };
    const Case cases[] = {
        { ResponseValue::magnitude, 104.0, -40.0 }, // on the notch's bin
        { ResponseValue::magnitude, 103.0, -20.0 }, // half-way from 0 to -40
        { ResponseValue::magnitude, 111.5, 22.5 },  // three quarters of the way up to 30
        { ResponseValue::magnitude, 120.0, 0.0 },   // the last bin
        { ResponseValue::phase, 101.0, -5.0 },
        { ResponseValue::phase, 119.0, -95.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (bins.valueAt (c.which, c.hz), c.value, 1e-12) << c.hz;

    for (const auto hz : { 99.9, 120.1, std::nan ("") })
        EXPECT_TRUE (std::isnan (bins.valueAt (ResponseValue::magnitude, hz))) << hz;
    EXPECT_TRUE (std::isnan (trelka::ResponseBins().valueAt (ResponseValue::magnitude, 110.0)));
}

TEST (ResponseBins, EachColumnIsDrawnFromItsLowestToItsHighestBin)
{
    const auto bins = fixture();
    struct Case
    {
        ResponseValue which;
        double fromHz, toHz;
        int columns;
        std::vector<double> hz, values;
    };
    const Case cases[] = {
        // One column: its lowest bin (the notch) and its highest (the peak), in frequency order.
        { ResponseValue::magnitude, 100.0, 120.0, 1, { 104, 112 }, { -40, 30 } },
        // Two columns split at sqrt(100 · 120) = 109.5 Hz: 100 … 108 Hz holds the notch and, as
        // its first highest, 100 Hz; 110 … 120 Hz the peak and, as its first lowest, 110 Hz.
        { ResponseValue::magnitude, 100.0, 120.0, 2, { 100, 104, 110, 112 }, { 0, -40, 0, 30 } },
        // Columns finer than the bins: every bin once.
        { ResponseValue::magnitude, 100.0, 120.0, 400, { 100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120 },
          { 0, 0, -40, 0, 0, 0, 30, 0, 0, 0, 0 } },
        // Only the bins inside the range; the phase is drawn the same way.
        { ResponseValue::phase, 105.0, 111.0, 1, { 106, 110 }, { -30, -50 } },
    };
    for (const auto& c : cases)
    {
        std::vector<double> hz, values;
        bins.drawn (c.which, c.fromHz, c.toHz, c.columns, hz, values);
        EXPECT_EQ (hz, c.hz) << c.columns << " columns";
        EXPECT_EQ (values, c.values) << c.columns << " columns";
    }
}
} // namespace
