#pragma once

#include <array>
#include <cstddef>

namespace trelka::plugin
{
// The status line while RUN waits for the twins.
inline constexpr const char* measuringText = "Measuring with a long sweep...";

// What RUN asked of the twin of one slot: a long sweep, newer than the result it held then.
struct LongSweepAsk
{
    bool asked = false;
    int after = 0; // the id of the twin's result when RUN was pressed, 0 for none
};

// The twin of one slot as the timer sees it.
struct TwinProgress
{
    bool loaded = false; // the slot holds a plug-in instance
    bool failed = false; // the twin could not be opened on it
    int resultId = 0;    // of the twin's latest result, 0 for none
    bool refined = false; // that result is a long one (a failed long job included)
};

// Whether RUN has nothing left to wait for: every twin it asked has published a long result
// since, or never will (its slot was emptied, or its twin could not be opened).
bool longSweepsDone (const std::array<LongSweepAsk, 2>& asks, const std::array<TwinProgress, 2>& twins);
} // namespace trelka::plugin
