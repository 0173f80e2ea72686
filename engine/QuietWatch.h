#pragma once

#include <deque>

namespace trelka
{
// When to stop listening to a device fed silence. Levels are block peaks in dBFS.
struct QuietRule
{
    double floorDb = -140.0; // a block whose peak is at or below this is quiet
    int holdSamples = 0;     // at rest once quiet for this long after the last loud block
    int boundSamples = 0;    // no rest within this much silence: give up
    int plateauSamples = 0;  // a level that fell less than 1 dB over this long stays; 0 never says so
};

// Follows what a device puts out while silence goes in, block by block, and says when it has come
// to rest, when its level has stopped falling (a noise or an oscillation of its own) and when the
// bound has passed without either.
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

    // Silence fed so far, and the end of the last block above the floor (0 when none was).
    int samples() const { return heard; }
    int loudUntil() const { return lastLoudEnd; }

    // The loudest block of the last plateau window, dBFS: what remained when it did not fall silent.
    double levelDb() const;

private:
    struct Block
    {
        int end;
        double peakDb;
    };

    double loudestDb (int from, int to) const;
    bool stoppedFalling() const;

    QuietRule rule;
    std::deque<Block> recent; // the blocks of the last two plateau windows
    int heard = 0;
    int lastLoudEnd = 0;
    Verdict current = Verdict::listening;
};
} // namespace trelka
