#include "engine/QuietWatch.h"

#include "engine/Levels.h"

#include <algorithm>

namespace trelka
{
namespace
{
// Less than this over a plateau window is no longer a decay: a reverb of a minute still falls
// faster.
constexpr double fallingDb = 1.0;
} // namespace

QuietWatch::QuietWatch (const QuietRule& ruleToUse)
    : rule (ruleToUse)
{
}

QuietWatch::Verdict QuietWatch::add (double blockPeak, int blockLength)
{
    if (current != Verdict::listening)
        return current;

    heard += std::max (0, blockLength);
    const auto peakDb = amplitudeToDb (blockPeak);
    if (peakDb > rule.floorDb)
        lastLoudEnd = heard;

    recent.push_back ({ heard, peakDb });
    while (recent.front().end <= heard - 2 * std::max (1, rule.plateauSamples))
        recent.pop_front();

    if (heard - lastLoudEnd >= rule.holdSamples)
        current = Verdict::quiet;
    else if (stoppedFalling())
        current = Verdict::plateau;
    else if (heard >= rule.boundSamples)
        current = Verdict::bound;
    return current;
}

double QuietWatch::levelDb() const
{
    return loudestDb (heard - std::max (1, rule.plateauSamples), heard);
}

double QuietWatch::loudestDb (int from, int to) const
{
    auto loudest = noLevelDb;
    for (const auto& block : recent)
        if (block.end > from && block.end <= to)
            loudest = std::max (loudest, block.peakDb);
    return loudest;
}

// Sound in every block of both windows, and the later window's loudest not clearly below the
// earlier's: a decay falls by its rate from window to window, while a gap (silence between
// echoes) means the sound has not settled on a level yet.
bool QuietWatch::stoppedFalling() const
{
    if (rule.plateauSamples <= 0 || heard < 2 * rule.plateauSamples)
        return false;
    for (const auto& block : recent)
        if (block.peakDb <= rule.floorDb)
            return false;
    const auto earlier = loudestDb (heard - 2 * rule.plateauSamples, heard - rule.plateauSamples);
    const auto later = loudestDb (heard - rule.plateauSamples, heard);
    return later > earlier - fallingDb;
}
} // namespace trelka
