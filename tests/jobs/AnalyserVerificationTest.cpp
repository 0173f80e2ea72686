#include "engine/ShapingDevices.h"
#include "jobs/AnalyserVerification.h"

#include "references/BiquadDesign.h"
#include "references/ReferenceSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>


namespace
{
using trelka::plugin::CheckLine;
using trelka::plugin::CheckStatus;

const char* const names[] = {
    "Response of a bell",
    "Phase of a bell",
    "Latency of a delay",
    "Harmonics of a polynomial (sweep)",
    "THD of a polynomial (sine)",
    "No aliasing found where there is none",
    "Aliasing found where there is some",
    "Threshold and ratio of a compressor",
    "RT60 of a comb",
    "Silence measured as silence",
};

class VerifyAnalyser : public testing::TestWithParam<double>
{
};

TEST_P (VerifyAnalyser, TenLinesAllPassed)
{
    const auto rate = GetParam();
    const auto lines = trelka::plugin::verifyAnalyser (rate, nullptr);
    ASSERT_EQ (lines.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ (lines[i].name, juce::String (names[i]));
        EXPECT_EQ (lines[i].status, CheckStatus::passed) << rate << " Hz: " << lines[i].name << ": " << lines[i].detail;
    }
    EXPECT_EQ (lines[9].detail, "digital silence");
}

INSTANTIATE_TEST_SUITE_P (Rates, VerifyAnalyser, testing::Values (44100.0, 48000.0, 96000.0));

std::vector<CheckLine> verify (const juce::String& spec, const trelka::plugin::ReferenceCheck& check)
{
    std::vector<CheckLine> lines;
    trelka::plugin::verifyReference (spec, check, { 48000.0, nullptr }, lines);
    return lines;
}

// The wrong reference under each check: its own line fails and says by how much.
TEST (VerifyAnalyser, AWrongReferenceFailsItsOwnLine)
{
    for (const auto& [spec, detail] : { std::pair { "delay:255", "255 samples for 256" }, std::pair { "delay:257", "257 samples for 256" } })
    {
        const auto lines = verify (spec, trelka::plugin::verifyDelay);
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_EQ (lines[0].status, CheckStatus::failed);
        EXPECT_EQ (lines[0].detail, detail);
    }

    // A bell of +5 dB instead of +6 misses the theory by 1 dB at 1 kHz.
    const auto bell = verify ("peak:1000:1:5", trelka::plugin::verifyBell);
    ASSERT_EQ (bell.size(), 2u);
    EXPECT_EQ (bell[0].status, CheckStatus::failed);
    EXPECT_TRUE (bell[0].detail.endsWith (" dB from the theory")) << bell[0].detail;
    EXPECT_NEAR (bell[0].detail.getDoubleValue(), 1.0, 0.01);

    // Half a second of decay is no 1 s RT60.
    const auto comb = verify ("comb:0.5:241", trelka::plugin::verifyComb);
    ASSERT_EQ (comb.size(), 1u);
    EXPECT_EQ (comb[0].status, CheckStatus::failed);
    EXPECT_NEAR (comb[0].detail.getDoubleValue(), 0.5, 0.05) << comb[0].detail;

    // A spec the parser refuses adds nothing.
    EXPECT_TRUE (verify ("nonsense:1", trelka::plugin::verifySilence).empty());
}

// An analyser that measured nothing, or only NaN, has nothing of the bell to compare: that must
// fail rather than read as "0.0000 dB from the theory". NaN points are skipped where others exist.
TEST (VerifyAnalyser, ABellWithNothingToCompareFails)
{
    trelka::FrequencyResponse nothing;
    trelka::FrequencyResponse onlyNaN;
    onlyNaN.freq = { 100.0, 1000.0, 10000.0 };
    onlyNaN.magnitudeDb.assign (3, std::numeric_limits<double>::quiet_NaN());
    onlyNaN.phaseDeg.assign (3, std::numeric_limits<double>::quiet_NaN());

    for (const auto* response : { &nothing, &onlyNaN })
    {
        std::vector<CheckLine> lines;
        trelka::plugin::addBellLines (*response, 48000.0, lines);
        ASSERT_EQ (lines.size(), 2u);
        EXPECT_EQ (lines[0].name, "Response of a bell");
        EXPECT_EQ (lines[1].name, "Phase of a bell");
        for (const auto& line : lines)
        {
            EXPECT_EQ (line.status, CheckStatus::failed) << line.name;
            EXPECT_EQ (line.detail, "no finite point between 30 Hz and 18 kHz to compare");
        }
    }

    // The peak of the bell is +6 dB at 1 kHz with no phase there; 20 Hz lies outside the range.
    trelka::FrequencyResponse peak;
    peak.freq = { 20.0, 1000.0, 2000.0 };
    peak.magnitudeDb = { 50.0, 6.0, std::numeric_limits<double>::quiet_NaN() };
    peak.phaseDeg = { 50.0, 0.0, std::numeric_limits<double>::quiet_NaN() };
    std::vector<CheckLine> lines;
    trelka::plugin::addBellLines (peak, 48000.0, lines);
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].status, CheckStatus::passed) << lines[0].detail;
    EXPECT_EQ (lines[1].status, CheckStatus::passed) << lines[1].detail;
}

// The bell is compared from 30 Hz to 18 kHz, both included: a point 1 dB and 1 degree off the
// theory at either end fails, a point 50 off just outside them counts for nothing.
TEST (VerifyAnalyser, TheBellIsComparedFrom30HzTo18kHzInclusive)
{
    struct Case
    {
        double offHz, off;
        CheckStatus status;
        const char* magnitude;
        const char* phase;
    };
    const Case cases[] = {
        { 30.0, 1.0, CheckStatus::failed, "1.0000 dB from the theory", "1.000 degrees from the theory" },
        { 18000.0, 1.0, CheckStatus::failed, "1.0000 dB from the theory", "1.000 degrees from the theory" },
        { 29.9, 50.0, CheckStatus::passed, "0.0000 dB from the theory", "0.000 degrees from the theory" },
        { 18001.0, 50.0, CheckStatus::passed, "0.0000 dB from the theory", "0.000 degrees from the theory" },
    };

    const auto theory = trelka::makePeakFilter (48000.0, 1000.0, 1.0, 6.0);
    for (const auto& c : cases)
    {
        trelka::FrequencyResponse response;
        response.freq = { 29.9, 30.0, 1000.0, 18000.0, 18001.0 };
        for (const auto f : response.freq)
        {
            const auto h = theory.response (f, 48000.0);
            const auto off = f == c.offHz ? c.off : 0.0;
            response.magnitudeDb.push_back (20.0 * std::log10 (std::abs (h)) + off);
            response.phaseDeg.push_back (std::arg (h) * 180.0 / juce::MathConstants<double>::pi + off);
        }
        std::vector<CheckLine> lines;
        trelka::plugin::addBellLines (response, 48000.0, lines);
        ASSERT_EQ (lines.size(), 2u);
        EXPECT_EQ (lines[0].status, c.status) << c.offHz;
        EXPECT_EQ (lines[0].detail, c.magnitude) << c.offHz;
        EXPECT_EQ (lines[1].status, c.status) << c.offHz;
        EXPECT_EQ (lines[1].detail, c.phase) << c.offHz;
    }
}

// The silence line reads the noise level against a full-scale sine: a constant output of a reads
// 20·log10(√2 a) dBFS, written with one decimal; only digital silence passes.
TEST (VerifyAnalyser, SilenceIsDigitalSilenceOrItsLevelWithOneDecimal)
{
    struct Case
    {
        double levelDb;
        CheckStatus status;
        const char* detail;
    };
    const Case cases[] = {
        { -400.0, CheckStatus::passed, "digital silence" }, // an output of exactly 0
        { -120.34, CheckStatus::failed, "-120.3 dBFS" },
        { -60.06, CheckStatus::failed, "-60.1 dBFS" },
    };

    juce::String error;
    auto reference = trelka::parseReferenceSpec ("gain:0", error);
    ASSERT_NE (reference, nullptr) << error;
    for (const auto& c : cases)
    {
        const auto level = c.levelDb < -300.0 ? 0.0 : std::pow (10.0, c.levelDb / 20.0) / std::sqrt (2.0);
        trelka::test::ShaperDevice constant (48000.0, [level] (double, int, int) { return level; });
        std::vector<CheckLine> lines;
        trelka::plugin::verifySilence (constant, *reference, { 48000.0, nullptr }, lines);
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_EQ (lines[0].name, "Silence measured as silence");
        EXPECT_EQ (lines[0].status, c.status) << c.levelDb;
        EXPECT_EQ (lines[0].detail, c.detail);
    }
}

TEST (VerifyAnalyser, ValueAtFrequencyTakesTheNearestGridPointInLogDistance)
{
    trelka::FrequencyResponse response;
    response.freq = { 500.0, 990.0, 1010.0, 2000.0 };
    const std::vector<double> curve { 1.0, 2.0, 3.0, 4.0 };
    EXPECT_EQ (trelka::plugin::valueAtFrequency (response, curve, 1000.0), 3.0); // 1010 is nearer in log
    // 1000 lies exactly midway between 500 and 2000 in log: the first wins.
    response.freq = { 500.0, 2000.0 };
    EXPECT_EQ (trelka::plugin::valueAtFrequency (response, { 1.0, 4.0 }, 1000.0), 1.0);
    EXPECT_EQ (trelka::plugin::valueAtFrequency (response, {}, 1000.0), 0.0);
}
} // namespace
