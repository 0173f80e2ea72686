#pragma once

#include "engine/Levels.h"

#include <deque>

namespace trelka
{
// When to stop listening to a device fed silence. Levels are block peaks in dBFS.
struct QuietRule
{
    double floorDb = -140.0;            // a block whose peak is at or below this is quiet
    double belowLoudestDb = 0.0;        // above 0: the floor rises to this far below the loudest block heard yet
    double loudestBeforeDb = noLevelDb; // the loudest heard before the listening began: a sound already come, not one the floor follows
    int holdSamples = 0;                // at rest once quiet for this long after the last loud block
    int leastSamples = 0;               // and no sooner than this much silence: a state the output does not show recovers
    int tailHoldSamples = 0;            // once sound came in the listening, quiet this much longer: a tail that beats may rise over the floor again
    int waitSamples = 0;                // above 0, and nothing loud heard before: how long its first sound may take
    int boundSamples = 0;               // no rest within this much silence (after a sound waited for): give up
    int plateauSamples = 0; // a level that fell less than 1 dB from one such window to the next stays; 0 never says so
};

// Follows what a device puts out while silence goes in, block by block, and says when it has come
// to rest, when its level has stopped falling (a noise or an oscillation of its own) and when the
// bound has passed without either.
//
// A device may answer late (an effect delay without its dry signal): where the rule waits, a
// first sound that comes within the wait is listened to until it has died away, and the silence
// it came after may come again between its echoes, so the hold grows by it. Its sound may also
// stop and come back (a delay's echoes after their dry sound): the longest such silence is told,
// for the rests that follow to wait out.
class QuietWatch
{
public:
    enum class Verdict
    {
        listening,
        quiet,
        plateau,
        bound
    };

    explicit QuietWatch (const QuietRule& ruleToUse);

    // The peak of the next block that came out and its length; returns the verdict so far.
    Verdict add (double blockPeak, int blockLength);

    Verdict verdict() const { return current; }

    // The level a block must rise above to count as sound, dBFS, as it stands now.
    double floorNow() const;

    // Silence fed so far, and the end of the last block above the floor (0 when none was).
    int samples() const { return heard; }
    int loudUntil() const { return lastLoudEnd; }

    // Whether anything above the floor came, before the listening began or since, and where the
    // first block of a sound waited for began (-1 when none came late).
    bool sounded() const { return hasSounded; }
    int firstSound() const { return cameLate ? arrival : -1; }

    // The longest silence between two sounds (the first may have come before the listening
    // began), in samples: 0 when sound never stopped and came back.
    int longestGap() const { return gap; }

    // The loudest block of the last plateau window, dBFS: what remained when it did not fall silent.
    double levelDb() const;

    // Whether the last plateau window is quieter than the one before it by the decay a plateau
    // lacks, or held silence: a tail still on its way down.
    bool falling() const;

private:
    struct Block
    {
        int end;
        double peakDb;
        bool loud;
    };

    double loudestDb (int from, int to) const;
    bool stoppedFalling() const;

    QuietRule rule;
    std::deque<Block> recent; // the blocks of the last two plateau windows
    int heard = 0;
    int lastLoudEnd = 0;
    double loudest = noLevelDb;
    bool hasSounded = false;
    bool cameLate = false;
    int arrival = 0; // where a sound waited for began; 0 when none was
    int gap = 0;
    Verdict current = Verdict::listening;
};
} // namespace trelka
