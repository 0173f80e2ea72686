#include "engine/ResponseReader.h"

#include <algorithm>
#include <thread>

namespace trelka
{
namespace
{
// As many as the processor has cores besides the caller's, and at most three: a long sweep's
// reading holds a few hundred megabytes of spectra, and three keep up with the renders.
size_t readingsAtOnce()
{
    const auto cores = std::thread::hardware_concurrency();
    return std::clamp<size_t> (cores > 1 ? cores - 1 : 1, 1, 3);
}
} // namespace

ResponseReader::ResponseReader (const JobControl* jobToObey)
    : job (jobToObey),
      atOnce (readingsAtOnce())
{
}

ResponseReader::~ResponseReader()
{
    for (auto& reading : running)
        if (reading.valid())
            reading.wait();
}

void ResponseReader::read (std::shared_ptr<const RecordedResponse> recorded)
{
    if (running.size() >= atOnce)
        collectOldest();
    running.push_back (std::async (std::launch::async, [recorded = std::move (recorded), control = job]
                                   { return readFrequencyResponse (*recorded, control); }));
}

std::vector<FrequencyResponse> ResponseReader::results()
{
    while (! running.empty())
        collectOldest();
    return std::move (done);
}

void ResponseReader::collectOldest()
{
    auto oldest = std::move (running.front());
    running.pop_front();
    done.push_back (oldest.get());
}
} // namespace trelka
