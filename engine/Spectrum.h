#pragma once

#include <vector>

namespace trelka
{
// A Kaiser-windowed power spectrum of one block, read through bands of bins around a frequency.
// A band is wide enough to hold the whole main lobe of a sine wherever it falls between bins, so
// the band sum times `scale` is the sine's squared peak amplitude.
struct Spectrum
{
    std::vector<double> power; // |X[k]|² for the bins 0 … N/2 of an N-point transform
    double scale = 0.0;        // 4 / (N · Σw²)
    // 4 / (Σw)²: the top of a sine's main lobe times this is the sine's squared peak amplitude.
    // It is `scale` times the window's noise bandwidth in bins (2.56 for β = 20).
    double lineScale = 0.0;
    double binHz = 0.0;
    double sampleRate = 0.0;
    int halfWidth = 0;         // bins summed on each side of a frequency's own bin

    // round(hz / binHz), halves away from zero.
    int binOf (double hz) const;

    // Σ power over binOf(hz) ± halfWidth; bins outside the spectrum are skipped.
    double bandPower (double hz) const;

    // The peak amplitude of a sine at hz.
    double amplitudeAt (double hz) const;

    // The top of a line's main lobe at hz, as a bin's power (times lineScale, a lone sine's squared
    // peak amplitude): the strongest of the three bins nearest hz, raised to the top of the parabola
    // through it and its neighbours where it stands above both (see toDisplay). What a line there
    // shows over the noise in one bin, where its band sums the noise of them all.
    double lineTop (double hz) const;

    // Sets the bins of bandPower(hz) to 1 in a mask of one entry per bin.
    void markBand (std::vector<char>& mask, double hz) const;

    // A display curve of `points` log-spaced frequencies from fromHz to half the sample rate, each
    // showing the strongest bin within half a grid step either side, times lineScale, so that a
    // sine is drawn at its level; bin 0 is never shown. Where lines span bands of bins (halfWidth
    // above 1), a bin that stands above both neighbours shows the top of the parabola through the
    // three in dB: a sine half-way between two bins is drawn at its level, not 0.5 dB under it.
    void toDisplay (std::vector<double>& hz, std::vector<double>& db, double fromHz, int points) const;
};

// Half-width in bins of the band that holds a sine's main lobe under a Kaiser window of beta:
// the lobe's half-width sqrt((β/π)² + 1) rounded up, plus two bins of margin.
int kaiserHalfWidth (double beta);

// The spectrum of the block under a symmetric Kaiser window. A block whose length is not a power
// of two is zero-padded to the next one.
Spectrum kaiserSpectrum (const std::vector<double>& block, double sampleRate, double beta);
} // namespace trelka
