#include "engine/QuietWatch.h"

#include <algorithm>

namespace trelka
{
namespace
{
// Less than this from one plateau window to the next is no longer a decay: a reverb of a minute
// still falls faster.
constexpr double fallingDb = 1.0;
} // namespace

QuietWatch::QuietWatch (const QuietRule& ruleToUse)
    : rule (ruleToUse)
{
    hasSounded = rule.loudestBeforeDb > floorNow();
}

QuietWatch::Verdict QuietWatch::add (double blockPeak, int blockLength)
{
    if (current != Verdict::listening)
        return current;

    const auto length = std::max (0, blockLength);
    heard += length;
    const auto peakDb = amplitudeToDb (blockPeak);
    loudest = std::max (loudest, peakDb);
    const auto loud = peakDb > floorNow();
    if (loud)
    {
        if (! hasSounded && rule.waitSamples > 0)
        {
            arrival = heard - length;
            cameLate = true;
        }
        if (hasSounded)
            gap = std::max (gap, heard - length - lastLoudEnd);
        hasSounded = true;
        lastLoudEnd = heard;
    }

    recent.push_back ({ heard, peakDb, loud });
    while (recent.front().end <= heard - 2 * std::max (1, rule.plateauSamples))
        recent.pop_front();

    // Nothing has come yet: silence is no rest while an answer may still be on its way.
    if (rule.waitSamples > 0 && ! hasSounded)
    {
        if (heard >= rule.waitSamples)
            current = Verdict::quiet;
        return current;
    }

    const auto afterSound = lastLoudEnd > 0 ? rule.tailHoldSamples : 0;
    if (heard - lastLoudEnd >= rule.holdSamples + arrival + afterSound && heard >= rule.leastSamples)
        current = Verdict::quiet;
    else if (stoppedFalling())
        current = Verdict::plateau;
    else if (heard >= arrival + rule.boundSamples)
        current = Verdict::bound;
    return current;
}

double QuietWatch::levelDb() const
{
    return loudestDb (heard - std::max (1, rule.plateauSamples), heard);
}

double QuietWatch::floorNow() const
{
    return rule.belowLoudestDb > 0.0 ? std::max (rule.floorDb, loudest - rule.belowLoudestDb) : rule.floorDb;
}

double QuietWatch::loudestDb (int from, int to) const
{
    auto loudestThere = noLevelDb;
    for (const auto& block : recent)
        if (block.end > from && block.end <= to)
            loudestThere = std::max (loudestThere, block.peakDb);
    return loudestThere;
}

bool QuietWatch::falling() const
{
    if (rule.plateauSamples <= 0 || heard < 2 * rule.plateauSamples)
        return false;
    for (const auto& block : recent)
        if (! block.loud)
            return false;
    const auto earlier = loudestDb (heard - 2 * rule.plateauSamples, heard - rule.plateauSamples);
    const auto later = loudestDb (heard - rule.plateauSamples, heard);
    return later <= earlier - fallingDb;
}

// Sound in every block of both windows, and the later window's loudest not clearly below the
// earlier's: a decay falls by its rate from window to window, while a gap (silence between
// echoes) means the sound has not settled on a level yet.
bool QuietWatch::stoppedFalling() const
{
    if (rule.plateauSamples <= 0 || heard < 2 * rule.plateauSamples)
        return false;
    for (const auto& block : recent)
        if (! block.loud)
            return false;
    return ! falling();
}
} // namespace trelka
