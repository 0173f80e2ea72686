#include "engine/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
std::vector<double> sine (double amplitude, double hz, double sampleRate, size_t length)
{
    std::vector<double> block (length);
    for (size_t i = 0; i < length; ++i)
        block[i] = amplitude * std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / sampleRate);
    return block;
}

TEST (KaiserSpectrum, BandHalfWidthHoldsTheMainLobe)
{
    // ceil(sqrt((β/π)² + 1)) + 2: β = 20 → ceil(6.44) + 2 = 9; β = 0 → 1 + 2 = 3.
    EXPECT_EQ (trelka::kaiserHalfWidth (20.0), 9);
    EXPECT_EQ (trelka::kaiserHalfWidth (0.0), 3);
}

TEST (KaiserSpectrum, SineAmplitudeWhereverItFallsBetweenBins)
{
    // binHz = 48000 / 8192 = 5.859375 Hz; the cases sit on a bin, a quarter and half a bin off it.
    const double binHz = 48000.0 / 8192.0;
    struct Case { double hz; double amplitude; };
    const Case cases[] = { { 171.0 * binHz, 1.0 }, { 1000.25 * binHz, 0.25 }, { 2000.5 * binHz, 1.0e-3 } };
    for (const auto& c : cases)
    {
        const auto spectrum = trelka::kaiserSpectrum (sine (c.amplitude, c.hz, 48000.0, 8192), 48000.0, 20.0);
        ASSERT_EQ (spectrum.power.size(), 4097u);
        EXPECT_DOUBLE_EQ (spectrum.binHz, binHz);
        EXPECT_EQ (spectrum.halfWidth, 9);
        EXPECT_NEAR (spectrum.amplitudeAt (c.hz) / c.amplitude, 1.0, 1e-9) << c.hz;
        // Side lobes of β = 20 lie near −190 dB: a band 100 bins away holds nothing visible.
        EXPECT_LT (spectrum.amplitudeAt (c.hz + 100.0 * binHz) / c.amplitude, 1e-9) << c.hz;
    }
}

TEST (KaiserSpectrum, BlockOfOtherLengthIsPaddedToAPowerOfTwo)
{
    const auto spectrum = trelka::kaiserSpectrum (sine (0.5, 3000.0, 48000.0, 1000), 48000.0, 20.0);
    ASSERT_EQ (spectrum.power.size(), 513u);
    EXPECT_DOUBLE_EQ (spectrum.binHz, 48000.0 / 1024.0);
    EXPECT_NEAR (spectrum.amplitudeAt (3000.0), 0.5, 0.5e-6);

    const auto empty = trelka::kaiserSpectrum ({}, 48000.0, 20.0);
    EXPECT_TRUE (empty.power.empty());
    EXPECT_EQ (empty.bandPower (1000.0), 0.0);
}

trelka::Spectrum rampSpectrum()
{
    // power[k] = k + 1 over 11 bins of 1 Hz, half-width 2: sums are easy to do by hand.
    trelka::Spectrum s;
    for (int k = 0; k <= 10; ++k)
        s.power.push_back (k + 1.0);
    s.scale = 1.0;
    s.binHz = 1.0;
    s.sampleRate = 20.0;
    s.halfWidth = 2;
    return s;
}

TEST (SpectrumBands, BinsRoundHalvesAwayFromZeroAndBandsStopAtTheEdges)
{
    const auto s = rampSpectrum();
    EXPECT_EQ (s.binOf (2.5), 3);
    EXPECT_EQ (s.binOf (2.49), 2);
    EXPECT_EQ (s.binOf (-2.5), -3);

    struct Case { double hz; double sum; };
    const Case cases[] = {
        { 5.0, 4 + 5 + 6 + 7 + 8 }, // bins 3 … 7
        { 0.0, 1 + 2 + 3 },         // bins −2 … 2: the negative ones are skipped
        { 10.0, 9 + 10 + 11 },      // bins 8 … 12: past the end skipped
        { -5.0, 0.0 },
        { 40.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (s.bandPower (c.hz), c.sum) << c.hz;
    EXPECT_DOUBLE_EQ (s.amplitudeAt (5.0), std::sqrt (30.0));

    std::vector<char> mask (6, 0);
    s.markBand (mask, 5.0); // bins 3 … 7, of which 6 and 7 lie outside the mask
    EXPECT_EQ (mask, (std::vector<char> { 0, 0, 0, 1, 1, 1 }));
}

TEST (SpectrumDisplay, ASineIsDrawnAtItsLevelWhereverItFallsBetweenBins)
{
    // The display's top over a sine is 20·log10 of its amplitude. A band sum's scale would put it
    // 10·log10(2.56) = 4.1 dB lower, the window's noise bandwidth; the bin nearest a sine half a
    // bin away from it lies another 0.51 dB down the main lobe.
    const double binHz = 48000.0 / 65536.0;
    struct Case { double bins; double amplitude; };
    const Case cases[] = { { 1361.0, 0.25 }, { 1361.2, 0.25 }, { 1361.5, 0.25 }, { 13000.4, 1.0e-3 }, { 700.5, 1.0 } };
    for (const auto& c : cases)
    {
        const auto hz = c.bins * binHz;
        const auto spectrum = trelka::kaiserSpectrum (sine (c.amplitude, hz, 48000.0, 65536), 48000.0, 20.0);
        std::vector<double> grid, db;
        spectrum.toDisplay (grid, db, 10.0, 1600);
        double top = -300.0;
        for (size_t i = 0; i < grid.size(); ++i)
            if (std::abs (grid[i] / hz - 1.0) < 0.01)
                top = std::max (top, db[i]);
        EXPECT_NEAR (top, 20.0 * std::log10 (c.amplitude), 0.02) << c.bins << " bins";
    }
}

// A line's top read at its own frequency, times lineScale, is its squared amplitude wherever it
// falls between bins (the nearest bin alone lies up to 0.51 dB down the main lobe); a frequency
// a bin or more off the line reads the lobe's flank, and one outside the spectrum reads nothing.
TEST (SpectrumLineTop, ALineReadsItsLevelAtItsOwnFrequency)
{
    const double binHz = 48000.0 / 65536.0;
    struct Case { double lineBins; double askedBins; double amplitude; double expectedDb; };
    const Case cases[] = {
        { 1361.0, 1361.0, 0.25, 20.0 * std::log10 (0.25) },      // on a bin
        { 1361.5, 1361.5, 0.25, 20.0 * std::log10 (0.25) },      // half-way between two
        { 1361.4, 1361.0, 1.0e-3, 20.0 * std::log10 (1.0e-3) },  // asked at the bin nearest it
        { 13000.3, 13000.3, 1.0e-6, 20.0 * std::log10 (1.0e-6) }, // -120 dB, alone in the block
    };
    for (const auto& c : cases)
    {
        const auto spectrum = trelka::kaiserSpectrum (sine (c.amplitude, c.lineBins * binHz, 48000.0, 65536), 48000.0, 20.0);
        EXPECT_NEAR (10.0 * std::log10 (spectrum.lineTop (c.askedBins * binHz) * spectrum.lineScale), c.expectedDb, 0.02)
            << c.lineBins << " asked at " << c.askedBins;
    }
    const auto spectrum = trelka::kaiserSpectrum (sine (0.25, 1361.0 * binHz, 48000.0, 65536), 48000.0, 20.0);
    // Five bins off, the nearest of the three bins read lies four down the lobe's flank: 10 dB or more.
    EXPECT_LT (spectrum.lineTop (1366.0 * binHz) * spectrum.lineScale, 0.1 * 0.25 * 0.25);
    EXPECT_EQ (spectrum.lineTop (30000.0), 0.0);
    EXPECT_EQ (spectrum.lineTop (-5.0 * binHz), 0.0);
}

TEST (SpectrumDisplay, ShowsTheStrongestBinNearEachGridPointButNeverBinZero)
{
    trelka::Spectrum s;
    s.power.assign (1025, 0.0);
    s.power[0] = 1.0e6; // DC must never be shown
    s.power[1] = 1.0e-2;
    s.power[512] = 4.0;
    s.lineScale = 0.25;
    s.sampleRate = 2048.0;
    s.binHz = 1.0;
    s.halfWidth = 9;

    std::vector<double> hz, db;
    s.toDisplay (hz, db, 1.0, 11);
    ASSERT_EQ (hz.size(), 11u);
    ASSERT_EQ (db.size(), 11u);
    EXPECT_DOUBLE_EQ (hz.front(), 1.0);
    EXPECT_NEAR (hz.back(), 1024.0, 1e-9);
    // The grid steps by octaves (1, 2, 4, …, 1024 Hz); half a step is a factor √2.
    EXPECT_NEAR (db[0], 10.0 * std::log10 (0.25e-2), 1e-12); // 1 Hz sees bins 0 … 2, bin 0 left out
    EXPECT_EQ (db[5], -300.0);                               // 32 Hz sees 22 … 46: nothing
    EXPECT_NEAR (db[9], 0.0, 1e-12);                         // 512 Hz sees 362 … 725: 4 · 0.25
    EXPECT_EQ (db[10], -300.0);                              // 1024 Hz sees 724 … 1024
}
} // namespace
