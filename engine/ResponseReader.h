#pragma once

#include "engine/FrequencyResponse.h"

#include <deque>
#include <future>
#include <memory>
#include <vector>

namespace trelka
{
// Reads recorded sweep measurements (readFrequencyResponse) on threads of their own while the
// caller records the next through the device: a measurement of several sweeps then waits for
// their renders and takes, not for every reading in turn. As many read at once as the processor
// has cores besides the caller's, at most three; one more waits for the oldest. The figures are those of
// measureFrequencyResponse. A reading stops with Cancelled once the job given is cancelled.
class ResponseReader
{
public:
    explicit ResponseReader (const JobControl* jobToObey);

    // Waits for the readings still running: they are bounded, and touch no device.
    ~ResponseReader();

    ResponseReader (const ResponseReader&) = delete;
    ResponseReader& operator= (const ResponseReader&) = delete;

    void read (std::shared_ptr<const RecordedResponse> recorded);

    // Every reading started, in the order started; rethrows what a reading threw.
    std::vector<FrequencyResponse> results();

private:
    void collectOldest();

    const JobControl* job;
    const size_t atOnce;
    std::deque<std::future<FrequencyResponse>> running;
    std::vector<FrequencyResponse> done;
};
} // namespace trelka
