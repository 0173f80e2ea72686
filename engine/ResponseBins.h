#pragma once

#include <vector>

namespace trelka
{
// How many columns a response chart's curve is drawn in across its frequency axis: more than any
// chart has pixels, so that within one pixel the line still runs from the lowest to the highest
// bin it stands for.
inline constexpr int drawnColumns = 2048;

// What a response chart shows: the magnitude in dB, the phase in degrees or the group delay in ms.
enum class ResponseValue
{
    magnitude,
    phase,
    groupDelay
};

// The linear response at every bin its measurement resolves, from the grid's lowest frequency to
// its highest. A 600-point grid steps 1.2 % at a time, so a resonance a few hertz wide falls
// between its points; the bins hold it. Made once by the measurement and never changed.
struct ResponseBins
{
    double firstHz = 0.0; // frequency of the first bin
    double binHz = 0.0;   // spacing of the bins
    std::vector<double> magnitudeDb;
    std::vector<double> phaseDeg; // unwrapped along the bins (see FrequencyResponse::phaseDeg)
    // Beyond the reported latency, at each bin itself: a resonance a few hertz wide delays by far
    // more at its top than the slope of the phase between bins shows.
    std::vector<double> groupDelayMs;

    const std::vector<double>& values (ResponseValue which) const;
    std::vector<double>& values (ResponseValue which);

    // The value at hz, interpolated linearly between the two bins around it; NaN outside the bins,
    // where nothing was measured.
    double valueAt (ResponseValue which, double hz) const;

    // The values as a chart of `columns` equal steps along ln f from fromHz to toHz draws them:
    // each column's lowest and highest bin, in the order of their frequencies (one bin where they
    // are the same), so that the line through them reaches every peak and notch. A column holding
    // no bin adds nothing: where bins are sparser than columns, every bin is drawn.
    void drawn (ResponseValue which, double fromHz, double toHz, int columns, std::vector<double>& hz,
                std::vector<double>& values) const;
};
} // namespace trelka
