/*
 * Times the drawing of a line chart and a spectrogram at 1400 by 780, once as an image in memory
 * and once through to a file. The input is synthetic and computed by formula, so runs draw the
 * same data. Each benchmark builds its spec before the timed loop, which leaves data generation
 * out of the figure. The gap between an image benchmark and its file counterpart shows roughly
 * what writing the file costs.
 */
#include "report/ChartColours.h"
#include "report/ChartRenderer.h"
#include "tests/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace trelka::plugin;

// A report's frequency chart: two curves of 600 points on the logarithmic grid, with a legend.
PlotSpec frequencyChart()
{
    std::vector<double> freq, a, b;
    for (int i = 0; i < 600; ++i)
    {
        // Equal ratios between points: i = 0 gives 10 Hz and i = 599 gives 10 * 2400 = 24000 Hz.
        const auto f = 10.0 * std::pow (2400.0, i / 599.0);
        freq.push_back (f);
        a.push_back (-6.0 + std::sin (std::log (f)));
        // A bell of 6 dB at 1000 Hz that falls to 3 dB one octave away, at 500 and 2000 Hz.
        b.push_back (6.0 / (1.0 + std::pow (std::log2 (f / 1000.0), 2.0)));
    }
    auto spec = makeFrequencyPlot ("Frequency response", "A: Gain   |   B: Bell   |   48.0 kHz", "Level (dB)");
    spec.autoY = true;
    spec.addSeries ("A", freq, a, seriesColour (0), false, 2.5f);
    spec.addSeries ("B", freq, b, seriesColour (1), true, 2.0f);
    return spec;
}

// A program-material spectrogram: 1600 frames of 1024 bins.
SpectrogramSpec programSpectrogram()
{
    SpectrogramSpec spec;
    spec.title = "Spectrogram, input";
    for (int frame = 0; frame < 1600; ++frame)
    {
        std::vector<float> bins (1024);
        for (int bin = 0; bin < 1024; ++bin)
            bins[static_cast<size_t> (bin)] = -140.0f + 130.0f * std::abs (std::sin (0.01f * static_cast<float> (frame * bin)));
        // The move leaves bins empty, which is fine because the next frame makes its own vector.
        spec.frames.push_back (std::move (bins));
    }
    spec.xEnd = 60.0;
    spec.yHigh = 24000.0;
    // The bins run from -140 to -140 + 130 = -10 dB, so the loudest ones just reach this top.
    spec.topDb = -10.0f;
    return spec;
}

// Drawing alone, and drawing with the PNG file written as a report writes it.
void lineChartImageAtReportSize (benchmark::State& state)
{
    const auto spec = frequencyChart();
    for (auto _ : state)
        benchmark::DoNotOptimize (lineChartImage (spec, 1400, 780));
}

void lineChartFileAtReportSize (benchmark::State& state)
{
    const auto spec = frequencyChart();
    // Outlives the loop, so iterations write to the same path and the folder's removal is not
    // timed.
    const trelka::test::ScratchFolder scratch ("trelka-bench");
    for (auto _ : state)
        benchmark::DoNotOptimize (renderLineChart (spec, scratch / "chart.png", 1400, 780));
}

void spectrogramImageAtReportSize (benchmark::State& state)
{
    const auto spec = programSpectrogram();
    for (auto _ : state)
        benchmark::DoNotOptimize (spectrogramImage (spec, 1400, 780));
}

void spectrogramFileAtReportSize (benchmark::State& state)
{
    const auto spec = programSpectrogram();
    const trelka::test::ScratchFolder scratch ("trelka-bench");
    for (auto _ : state)
        benchmark::DoNotOptimize (renderSpectrogram (spec, scratch / "spectrogram.png", 1400, 780));
}
} // namespace

BENCHMARK (lineChartImageAtReportSize)->Unit (benchmark::kMillisecond);
BENCHMARK (lineChartFileAtReportSize)->Unit (benchmark::kMillisecond);
BENCHMARK (spectrogramImageAtReportSize)->Unit (benchmark::kMillisecond);
BENCHMARK (spectrogramFileAtReportSize)->Unit (benchmark::kMillisecond);
