/*
 * Compares each slot's request with its twin's progress and keeps RUN waiting while a loaded twin
 * still owes its long sweep.
 */
#include "editor/LongSweepWait.h"

namespace trelka::plugin
{
bool longSweepsDone (const std::array<LongSweepAsk, 2>& asks, const std::array<TwinProgress, 2>& twins)
{
    for (std::size_t slot = 0; slot < asks.size(); ++slot)
    {
        const auto& ask = asks[slot];
        const auto& twin = twins[slot];
        // A quick sweep published after RUN raises the id but leaves refined false, so the wait
        // goes on.
        const bool delivered = twin.resultId > ask.after && twin.refined;
        if (ask.asked && twin.loaded && ! twin.failed && ! delivered)
            return false;
    }
    return true;
}
} // namespace trelka::plugin
