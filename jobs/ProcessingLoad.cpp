/*
 * Measures how much of real time the job's plug-in instance spends on noise, at several sample
 * rates and block sizes. The noise is made once per rate; for each block size the host is prepared
 * anew, plays a short warm-up, then plays the noise while block times are collected. Those times
 * become mean, 99th percentile and maximum percentages, appended to the row of that rate.
 */
#include "jobs/ProcessingLoad.h"

#include "jobs/CheckSignals.h"
#include "jobs/Host.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trelka::plugin
{
std::vector<double> loadRates (double jobRate)
{
    std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
    if (std::find (rates.begin(), rates.end(), jobRate) == rates.end())
        rates.push_back (jobRate);
    std::sort (rates.begin(), rates.end());
    return rates;
}

void addLoadEntry (LoadRow& row, int blockSize, std::vector<double> blockTimes, int length, double sampleRate)
{
    const auto blockSeconds = blockSize / sampleRate;
    // Summed while the times are still seconds: the loop below overwrites them with percentages.
    const auto total = std::accumulate (blockTimes.begin(), blockTimes.end(), 0.0);
    for (auto& time : blockTimes)
        time = time * 100.0 / blockSeconds; // against a full block, the last shorter one too
    std::sort (blockTimes.begin(), blockTimes.end());

    row.blockSizes.push_back (blockSize);
    // Against the audio's real length, so a shorter last block does not lower the mean.
    row.meanPercent.push_back (total * 100.0 / (length / sampleRate));
    // An empty list has no last element, and n - 1 would wrap around.
    if (blockTimes.empty())
    {
        row.p99Percent.push_back (0.0);
        row.maxPercent.push_back (0.0);
        return;
    }
    const auto n = blockTimes.size();
    // One second at 48 kHz in blocks of 512 gives 94 times: floor (93 * 0.99) = 92, the second
    // largest.
    row.p99Percent.push_back (blockTimes[static_cast<size_t> (std::floor (static_cast<double> (n - 1) * 0.99))]);
    row.maxPercent.push_back (blockTimes.back());
}

std::vector<LoadRow> measureLoad (InspectionJob& job)
{
    Host host (*job.instances[0], job, &job.calls);
    std::vector<LoadRow> rows;

    for (const auto rate : loadRates (job.sampleRate))
    {
        const auto noise = makeNoise (static_cast<int> (rate), 0.25, 21);
        LoadRow row;
        row.sampleRate = rate;

        for (const auto block : { 32, 64, 128, 256, 512, 1024, 2048 })
        {
            job.setStatus ("Load at " + juce::String (rate / 1000.0, 1) + " kHz, " + juce::String (block) + " samples...");
            host.prepare (rate, block);
            // No times are collected here, so the first four blocks after a prepare stay out of
            // the figures.
            host.render (makeNoise (4 * block, 0.25, 22), { block }, job);

            std::vector<double> times;
            times.reserve (static_cast<size_t> ((noise.getNumSamples() + block - 1) / block));
            host.render (noise, { block }, job, &times);
            addLoadEntry (row, block, std::move (times), noise.getNumSamples(), rate);
        }
        rows.push_back (std::move (row));
    }

    host.prepare (job.sampleRate, job.blockSize);
    return rows;
}
} // namespace trelka::plugin
