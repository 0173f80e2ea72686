#pragma once

#include "engine/JobControl.h"
#include "engine/SweepSettings.h"

#include <juce_core/juce_core.h>

#include <complex>
#include <memory>
#include <utility>
#include <vector>

namespace trelka
{
// Weight in [0, 1] of a frequency for the sweep's inverse: 1 inside the band, raised-cosine
// slopes below startHz (over log frequency) and above endHz (over linear frequency).
double sweepBandWeight (double f, double startHz, double endHz, double limit);

// How much the n-th power of an input of amplitude A contributes to the k-th harmonic response
// of a swept sine, relative to sin(kθ) and per unit of input amplitude.
std::complex<double> harmonicFromPower (int k, int n, double amplitude);

namespace detail
{
// Everything about a synchronized sweep measurement that depends only on its settings: the
// stimulus, its regularised inverse, each harmonic's time window and reference spectrum.
// Immutable once built and shared between measurements.
struct EssPlan
{
    // Keys: two plans with equal keys are the same plan.
    double sampleRate = 0.0;
    double startHz = 0.0;
    double endHz = 0.0;
    double seconds = 0.0;
    double levelDb = 0.0;
    double preSilenceSeconds = 0.0;
    double tailSeconds = 0.0;
    double minWindowSeconds = 0.0;
    int harmonics = 1;
    int latency = 0;
    int preRinging = 0; // of the latency, what may ring before the peak, samples (kept with keepPreRinging)
    int channels = 0;
    bool keepPreRinging = false;

    double sweepRate = 0.0;    // L of the sweep played, s
    double sweepSeconds = 0.0; // duration of the sweep played, s
    double gain = 1.0;
    juce::String note;         // empty, or why the sweep was lengthened
    int preSamples = 0;
    int totalSamples = 0;
    size_t fftSize = 1;
    size_t harmonicFftSize = 1;
    std::vector<double> stimulus;
    std::vector<std::complex<double>> inverse;
    // Per bin of the deconvolution: what turns order 1's window of a linear device's deconvolved
    // response back into the whole of it. The deconvolution passes |S|² / (|S|² + the
    // regularisation), which falls from 1 to 0 within a few hertz below startHz, so a linear
    // response comes out ringing at that edge, before its peak as after it, for longer than a
    // short sweep leaves between it and the harmonics.
    std::vector<std::complex<double>> linearRestore;
    std::vector<int> preWindow;  // index k: samples kept before order k's peak
    std::vector<int> postWindow; // index k: samples kept from order k's peak on
    std::vector<std::vector<std::complex<double>>> references;
    // Index k: order k's reference read over its arrival alone (harmonicArrivalSpectrum); empty
    // in a plan whose tail is longer than a second: only a device that rings on is recorded that
    // long, and its harmonics are never read at their arrivals alone.
    std::vector<std::vector<std::complex<double>>> arrivalReferences;
    std::vector<double> thresholds;
    // Whether orders 2 and up are built (their references, thresholds and leaks): a plan for a
    // take that may be played again with a longer tail is built for order 1 alone, what reading
    // its linear response needs.
    bool ordersBuilt = false;
    // Per bin of order 1's reference: its own group delay, samples (0 where it lies under its
    // threshold); a measured delay is read beyond it.
    std::vector<double> linearReferenceDelay;

    // What order k's window holds away from the harmonic's own arrival (awaySpectrum) when a
    // device makes nothing but order j, per bin and relative to order k's reference: j = 1 (the
    // linear response's ring), k - 1, k itself and k + 1 (empty where j is 1 or above the highest
    // order). A measured window that holds more there than these and the noise explain holds
    // something no harmonic makes: folded products.
    struct AwayLeaks
    {
        std::vector<float> linear, below, own, above;
    };
    std::vector<AwayLeaks> awayLeaks; // index k from 2; index 0 and 1 empty
    // The same, of orders that rise with the sweep's fade-in as their own power of the input does
    // (order j as the j-th power), as a curve without memory makes them (linear left empty: order 1
    // rises as the input). The edge rings of the fade-in reach the away window through the slopes
    // of its hole at every frequency, and their shape sets how far: x + x³ leaves 15 dB more in
    // H2's away window than orders rising as the input.
    std::vector<AwayLeaks> awayLeaksOfPowers; // index k from 2; index 0 and 1 empty
    // What order k's whole window holds, per bin and relative to order k's reference, when a
    // device makes nothing but order k - 1 (below; empty where that is the linear order, which is
    // taken out before the harmonics are read), k + 1 (above; empty above the highest order), or
    // the orders two away (likewise): at the bottom of the band each order rings at the sweep's
    // lower edge for longer than a short sweep leaves between two orders, and a neighbour's ring
    // there reads as a harmonic; a loud one's reaches two windows on.
    struct WindowLeaks
    {
        std::vector<float> below, above, twoBelow, twoAbove;
    };
    std::vector<WindowLeaks> windowLeaks; // index k from 2; index 0 and 1 empty
    // The ideal device's deconvolved response, fftSize samples from its peak at 0: order 1's
    // reference over any window.
    std::vector<double> ownResponse;
    std::vector<double> awayEnergy;   // index k: Σ of the away window's squared weights
    std::vector<double> arrivalEnergy; // index k: Σ of the arrival window's squared weights
    double linearEnergy = 0.0;        // Σ of order 1's window's squared weights
    std::vector<int> awayLength;      // index k: samples where the away window weighs half or more

    // The circular impulse response of fftSize samples; the linear part starts at index 0
    // plus the device's delay.
    std::vector<double> deconvolve (const std::vector<double>& recording) const;

    // The linear part of a deconvolved response whose linear peak lies at `peak`: order 1's
    // window of it, with the edge's ringing on either side that the window leaves out.
    std::vector<double> linearPart (const std::vector<double>& response, long peak) const;

    // What the deconvolution makes of a linear device whose impulse response is `impulse` (time 0 at
    // index 0, times before it wrapped to the end of the fftSize samples): its response with its
    // peak at 0, the sweep's edges ringing around it as they ring around any measured one.
    std::vector<double> deconvolvedResponseOf (const std::vector<double>& impulse) const;

    // Order k's windowed response around `peak`, transformed: harmonicFftSize/2 + 1 bins at the
    // harmonic's own frequency, phase referred to the peak.
    std::vector<std::complex<double>> harmonicSpectrum (const std::vector<double>& response, int k, long peak) const;

    // Order 1's window of the response around `peak`, transformed in n points (n at least
    // harmonicFftSize: more zero-padding, finer bins); each sample weighted by its time from the
    // peak when timeWeighted, which over the plain one's bins gives the group delay at each bin. With
    // `pre`, the window rises over that many samples before the peak instead (at most n less its
    // part after the peak).
    std::vector<std::complex<double>> linearSpectrum (const std::vector<double>& response, long peak, size_t n, bool timeWeighted,
                                                      int pre = 0) const;

    // The same narrowed to what the away window's hole leaves out around the peak (2 ms before
    // it, 20 ms after it, 5 ms slopes): all a device without memory puts into the deconvolved
    // response, and little of the products folded back from above Nyquist, which cross the rest of
    // order 1's window. Returns the window's length after the peak, s, through `afterSeconds`.
    // With `around`, what lies beside it instead: as long again on either side of it, where
    // the folded products that cross the arrival at neighbouring frequencies lie.
    std::vector<std::complex<double>> arrivalSpectrum (const std::vector<double>& response, long peak, size_t n, bool timeWeighted,
                                                       double* afterSeconds = nullptr, bool around = false) const;

    // Whether harmonic j, folded back once or twice from above Nyquist, lands in order k's window
    // at hz (the harmonic's own frequency): the j-th harmonic of the sweep at f Hz, j·f above half
    // the rate, comes out at |j·f - w·fs| (w = 1, 2) and deconvolves ln(f / hz)·L from where that
    // frequency's linear response lies. Order k's own harmonic does too, near the top of the band
    // (H2 folded at 12.5 kHz crosses its window at 19 kHz, 44.1 kHz).
    bool foldedHarmonicReaches (int k, double hz, int j) const;

    // The fundamentals (within the sweep's band) whose products at hz, the output frequency,
    // deconvolve into order k's window: a product made while the sweep is at f and heard at hz
    // lands ln(f / hz)·L from where hz's linear response lies.
    std::pair<double, double> windowFundamentals (int k, double hz) const;

    // Where order k begins relative to the linear response: it arrives ln(k)·L early and wraps.
    long harmonicStart (int k) const;

    // harmonicSpectrum's window with a hole where the harmonic's own response lies: from 2 ms
    // before its peak to 20 ms after it (at most half the window either way), with 5 ms slopes.
    std::vector<std::complex<double>> awaySpectrum (const std::vector<double>& response, int k, long peak) const;

    // How long the hole of order k's away window lasts with its slopes, s: a folded product
    // crossing the harmonic's arrival goes unseen for that long.
    double awayHoleSeconds (int k) const;

    // harmonicSpectrum's window narrowed to the hole of awaySpectrum's: the harmonic's own
    // arrival alone, without what crosses the rest of its window.
    std::vector<std::complex<double>> harmonicArrivalSpectrum (const std::vector<double>& response, int k, long peak) const;

    // How long a device may ring after its peak for the whole of its order k to lie in
    // harmonicArrivalSpectrum's window, s.
    double arrivalHoldsSeconds (int k) const;
};

std::shared_ptr<const EssPlan> buildEssPlan (double sampleRate, const SweepSettings& settings,
                                             int harmonics, int latency, int preRinging, int channels);

// The plan for these keys from the process-wide cache of the four most recently used plans;
// with allOrders false, maybe one whose orders above the first are not built yet (and are
// built, the same as at once, when it is asked for again with allOrders). Building the orders
// asks `job` between its steps and throws Cancelled, caching nothing, once it is cancelled.
std::shared_ptr<const EssPlan> essPlanFor (double sampleRate, const SweepSettings& settings,
                                           int harmonics, int latency, int preRinging, int channels,
                                           bool allOrders = true, const JobControl* job = nullptr);
} // namespace detail
} // namespace trelka
