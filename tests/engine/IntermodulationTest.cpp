#include "engine/Intermodulation.h"

#include "engine/IdentityDevice.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double fs = 48000.0;

double db (double ratio) { return 20.0 * std::log10 (ratio); }

trelka::ImdSettings settingsFor (const juce::String& kind, double centreHz = 12000.0)
{
    trelka::ImdSettings s;
    s.kind = kind;
    s.centreHz = centreHz;
    return s;
}

// A short render: enough to list the products, not to measure them finely.
trelka::ImdSettings quick (trelka::ImdSettings s)
{
    s.settleSeconds = 0.01;
    s.analysisSeconds = 0.05;
    return s;
}

TEST (Intermodulation, ProductListsOfEachKind)
{
    struct Product { int order; double hz; };
    struct Case
    {
        juce::String kind;
        double centreHz, rate;
        juce::String reported;
        double f1, f2;
        std::vector<Product> products;
    };
    const Case cases[] = {
        { "SMPTE", 0.0, 48000.0, "smpte", 60.0, 7000.0,
          { { 2, 6940.0 }, { 2, 7060.0 }, { 3, 6880.0 }, { 3, 7120.0 }, { 4, 6820.0 }, { 4, 7180.0 } } },
        { "nonsense", 0.0, 48000.0, "smpte", 60.0, 7000.0,
          { { 2, 6940.0 }, { 2, 7060.0 }, { 3, 6880.0 }, { 3, 7120.0 }, { 4, 6820.0 }, { 4, 7180.0 } } },
        { "CCIF", 0.0, 48000.0, "ccif", 19000.0, 20000.0, { { 2, 1000.0 }, { 3, 18000.0 }, { 3, 21000.0 } } },
        { "ccif", 0.0, 44100.0, "ccif", 17640.0, 18640.0, { { 2, 1000.0 }, { 3, 16640.0 }, { 3, 19640.0 } } },
        { "dfd", 12000.0, 48000.0, "dfd", 11960.0, 12040.0, { { 2, 80.0 }, { 3, 11880.0 }, { 3, 12120.0 } } },
        // Clamped to 0.45 · fs − 40 = 21560 Hz; 2·f2 − f1 = 21680 Hz is still below the limit.
        { "Dfd", 30000.0, 48000.0, "dfd", 21520.0, 21600.0, { { 2, 80.0 }, { 3, 21440.0 }, { 3, 21680.0 } } },
        // Clamped up to 200 Hz, where f2 − f1 and 2·f1 − f2 are one line at 80 Hz: both are listed.
        { "dfd", 100.0, 48000.0, "dfd", 160.0, 240.0, { { 2, 80.0 }, { 3, 80.0 }, { 3, 320.0 } } },
    };
    for (const auto& c : cases)
    {
        trelka::IdentityDevice identity (c.rate, 512);
        const auto result = trelka::measureIntermodulation (identity, quick (settingsFor (c.kind, c.centreHz)), 0);
        EXPECT_EQ (result.kind, c.reported) << c.kind;
        EXPECT_DOUBLE_EQ (result.f1Hz, c.f1) << c.kind;
        EXPECT_DOUBLE_EQ (result.f2Hz, c.f2) << c.kind;
        ASSERT_EQ (result.products.size(), c.products.size()) << c.kind << " " << c.centreHz;
        for (size_t i = 0; i < c.products.size(); ++i)
        {
            EXPECT_EQ (result.products[i].order, c.products[i].order) << c.kind << " " << i;
            EXPECT_DOUBLE_EQ (result.products[i].hz, c.products[i].hz) << c.kind << " " << i;
        }
    }
}

TEST (Intermodulation, ProductsOutsideTheAnalysedRangeAreLeftOut)
{
    // CCIF at 20.5 kHz: tones 8200 and 9200 Hz, 2·f2 − f1 = 10200 Hz. The limit is 10250 Hz less
    // ten bins: 0.05 s gives 2048 samples (10 Hz bins, limit 10150 Hz) and leaves it out; 1.3 s gives
    // 32768 (0.63 Hz bins, limit 10243.7 Hz) and keeps it.
    trelka::IdentityDevice identity (20500.0, 512);
    EXPECT_EQ (trelka::measureIntermodulation (identity, quick (settingsFor ("ccif")), 0).products.size(), 2u);
    EXPECT_EQ (trelka::measureIntermodulation (identity, settingsFor ("ccif"), 0).products.size(), 3u);

    // At 2 kHz the CCIF products would lie at −200 Hz and at or above Nyquist: none is listed.
    trelka::IdentityDevice slow (2000.0, 512);
    EXPECT_TRUE (trelka::measureIntermodulation (slow, quick (settingsFor ("ccif")), 0).products.empty());
}

TEST (Intermodulation, SmpteSidebandsOfASquareLaw)
{
    // y = x + 0.01x² with a1·sin θ1 + a2·sin θ2: the sidebands f2 ± f1 have amplitude 0.01·a1·a2,
    // against the reference a2 that is 0.01·a1 each, √2 times that in all.
    trelka::test::ShaperDevice device (fs, [] (double x, int, int) { return x + 0.01 * x * x; });
    const auto result = trelka::measureIntermodulation (device, settingsFor ("smpte"), 0);
    const auto a1 = 0.8 * std::pow (10.0, -6.0 / 20.0);
    ASSERT_EQ (result.products.size(), 6u);
    for (int i : { 0, 1 })
    {
        EXPECT_NEAR (result.products[(size_t) i].relativeDb, db (0.01 * a1), 0.05);
        EXPECT_NEAR (result.products[(size_t) i].relativeDb, -47.96, 0.05);
        EXPECT_NEAR (result.products[(size_t) i].levelDb, db (0.01 * a1 * 0.25 * a1), 0.05);
    }
    for (int i : { 2, 3, 4, 5 })
        EXPECT_LT (result.products[(size_t) i].relativeDb, -130.0);
    EXPECT_NEAR (result.imdPercent, 100.0 * std::sqrt (2.0) * 0.01 * a1, 0.005);
    EXPECT_NEAR (result.imdPercent, 0.566, 0.005);
    EXPECT_NEAR (result.imdDb, db (std::sqrt (2.0) * 0.01 * a1), 0.05);
    EXPECT_NEAR (result.d2Db, result.imdDb, 0.001);
    EXPECT_LT (result.d3Db, -120.0);
    EXPECT_EQ (result.levelDb, -6.0);
    EXPECT_EQ (result.displayHz.size(), 1600u);
    EXPECT_EQ (result.displayDb.size(), 1600u);
}

TEST (Intermodulation, DfdAtTheLowestCentreCountsItsLineOnce)
{
    // 160 and 240 Hz of amplitude a = A/2 each through y = x + 0.01x²: the 80 Hz line is
    // 0.01·a² (once, though two products fall on it) and 320 Hz holds the second harmonic of
    // 160 Hz, 0.01·a²/2. The reference is the two tones' sum, A.
    trelka::test::ShaperDevice device (fs, [] (double x, int, int) { return x + 0.01 * x * x; });
    const auto result = trelka::measureIntermodulation (device, settingsFor ("dfd", 100.0), 0);
    const auto bigA = std::pow (10.0, -6.0 / 20.0);
    const auto a = bigA / 2.0;
    const auto line = 0.01 * a * a, harmonic = 0.005 * a * a;
    ASSERT_EQ (result.products.size(), 3u);
    EXPECT_NEAR (result.products[0].relativeDb, db (line / bigA), 0.01);
    EXPECT_NEAR (result.products[1].relativeDb, db (line / bigA), 0.01);
    EXPECT_NEAR (result.products[2].relativeDb, db (harmonic / bigA), 0.01);
    // The shared line counts once, as second order; the third-order total holds 320 Hz alone.
    EXPECT_NEAR (result.d2Db, db (line / bigA), 0.01);
    EXPECT_NEAR (result.d3Db, db (harmonic / bigA), 0.01);
    EXPECT_NEAR (result.imdDb, db (std::hypot (line, harmonic) / bigA), 0.01);
}

TEST (Intermodulation, IdentityAndSilence)
{
    trelka::IdentityDevice identity (fs, 512);
    for (const auto* kind : { "smpte", "ccif", "dfd" })
    {
        const auto clean = trelka::measureIntermodulation (identity, settingsFor (kind), 0);
        for (const auto& p : clean.products)
            EXPECT_LT (p.relativeDb, -100.0) << kind << " " << p.hz;
        EXPECT_LT (clean.imdPercent, 1.0e-3) << kind;
    }

    trelka::test::ShaperDevice silent (fs, [] (double, int, int) { return 0.0; });
    const auto none = trelka::measureIntermodulation (silent, quick (settingsFor ("ccif")), 0);
    ASSERT_EQ (none.products.size(), 3u);
    for (const auto& p : none.products)
    {
        EXPECT_EQ (p.relativeDb, -300.0);
        EXPECT_EQ (p.levelDb, -300.0);
    }
    EXPECT_EQ (none.imdPercent, 0.0);
    EXPECT_EQ (none.imdDb, -300.0);
    EXPECT_EQ (none.d2Db, -300.0);
    EXPECT_EQ (none.d3Db, -300.0);
}
} // namespace
