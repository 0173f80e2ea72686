#include "engine/Decay.h"

#include "engine/Levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka
{
namespace
{
double meanOf (const std::vector<double>& values, size_t from, size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += values[i];
    return to > from ? sum / (double) (to - from) : 0.0;
}

// Means of the squared samples over whole blocks of `length`, from `from` on.
std::vector<double> blockEnergies (const std::vector<double>& squares, size_t from, size_t length)
{
    std::vector<double> blocks;
    for (auto s = from; s + length <= squares.size(); s += length)
        blocks.push_back (meanOf (squares, s, s + length));
    return blocks;
}

// The mean of the squared samples over the block of `length` centred on `at`, as far as it lies
// inside the response: a band-limited impulse spreads either side of its peak, and a block that
// starts at the peak would hold only half of it.
double centredBlock (const std::vector<double>& squares, size_t at, size_t length)
{
    const auto from = at >= length / 2 ? at - length / 2 : 0;
    return meanOf (squares, from, std::min (squares.size(), from + length));
}

std::vector<double> squaresOf (const std::vector<double>& values)
{
    std::vector<double> squares (values.size());
    for (size_t i = 0; i < squares.size(); ++i)
        squares[i] = values[i] * values[i];
    return squares;
}

// A later half of the last tenth more than 1 dB under the earlier half: still on its way down.
// A noise floor holds its level within a small fraction of a dB over thousands of samples.
const double stillFallingRatio = std::pow (10.0, -1.0 / 10.0);
} // namespace

Decay analyseDecay (const std::vector<double>& response, int start, double sampleRate,
                    const std::vector<double>* reference, int referenceStart)
{
    Decay decay;
    decay.sampleRate = sampleRate;
    decay.start = start;

    const auto length = (int) response.size();
    if (length < 8 || start < 0 || start >= length)
        return decay;

    const auto n = (size_t) (length - start);
    const auto squares = squaresOf (response);
    std::vector<double> p (squares.begin() + start, squares.end());

    const auto tailCount = std::max<size_t> (1, n / 10);
    const auto lastTenth = meanOf (p, n - tailCount, n);
    const auto pMax = *std::max_element (p.begin(), p.end());
    decay.noiseFloorDb = powerToDb (lastTenth / std::max (pMax, 1e-300));

    // The noise taken out of the curve is the last tenth's only where the response has stopped
    // falling there: a tail that still falls is the decay itself, and taking it out would bend
    // the curve down long before its end.
    const auto half = n - tailCount / 2;
    const auto stillFalling =
        tailCount >= 2 && meanOf (p, half, n) < meanOf (p, n - tailCount, half) * stillFallingRatio;
    decay.noiseReached = ! stillFalling;
    const auto noise = stillFalling ? 0.0 : lastTenth;

    const auto blockLength = (size_t) std::max (1, (int) (0.001 * sampleRate));
    // A block is the whole samples of a millisecond: at 44.1 kHz 44 of them, 0.998 ms.
    const auto blockMs = 1000.0 * static_cast<double> (blockLength) / sampleRate;
    const auto blocks = blockEnergies (p, 0, blockLength);

    // The measurement's own response, scaled to this one at the impulse.
    // The impulse's blocks are centred on it, whole.
    const auto impulseBlock = centredBlock (squares, (size_t) start, blockLength);
    std::vector<double> referenceSquares, referenceBlocks;
    double referenceScale = 0.0, ownImpulseBlock = 0.0;
    const auto hasReference = reference != nullptr && referenceStart >= 0 && referenceStart < (int) reference->size();
    if (hasReference)
    {
        referenceSquares = squaresOf (*reference);
        referenceBlocks = blockEnergies (referenceSquares, (size_t) referenceStart, blockLength);
        ownImpulseBlock = centredBlock (referenceSquares, (size_t) referenceStart, blockLength);
        if (ownImpulseBlock > 0.0)
            referenceScale = impulseBlock / ownImpulseBlock;
    }
    const auto referenceAt = [&] (size_t i)
    {
        const auto at = (size_t) referenceStart + i;
        return at < referenceSquares.size() ? referenceScale * referenceSquares[at] : 0.0;
    };

    // The curve ends where the response sinks to 3 dB above its noise.
    auto end = n;
    if (noise > 0.0)
        for (size_t j = 0; j < blocks.size(); ++j)
            if (blocks[j] < 2.0 * noise)
            {
                end = std::max<size_t> (1, j * blockLength);
                break;
            }

    // Schroeder's backward integration, with the noise taken out of every sample and, after the
    // first block (the impulse itself, which both share), the measurement's own ring.
    std::vector<double> energy (end);
    double sum = 0.0;
    for (auto i = end; i-- > 0;)
    {
        sum += std::max (p[i] - noise - (i >= blockLength ? referenceAt (i) : 0.0), 0.0);
        energy[i] = sum;
    }
    const auto e0 = std::max (energy[0], 1e-300);
    std::vector<double> level (end);
    for (size_t i = 0; i < end; ++i)
        level[i] = powerToDb (energy[i] / e0);

    const auto decayIndexBelow = [&] (double db) -> long
    {
        for (size_t i = 0; i < end; ++i)
            if (level[i] <= db)
                return (long) i;
        return -1;
    };

    // Seconds for 60 dB from a least-squares line through the curve between two levels.
    const auto decaySlopeTime = [&] (double from, double to)
    {
        const auto i0 = decayIndexBelow (from);
        const auto i1 = decayIndexBelow (to);
        if (i0 < 0 || i1 < i0 + 3)
            return -1.0;

        double st = 0.0, sy = 0.0, sty = 0.0, stt = 0.0;
        const auto count = (double) (i1 - i0 + 1);
        for (auto i = i0; i <= i1; ++i)
        {
            const auto t = (double) i / sampleRate;
            const auto y = level[(size_t) i];
            st += t;
            sy += y;
            sty += t * y;
            stt += t * t;
        }
        const auto slope = (count * sty - st * sy) / (count * stt - st * st);
        return slope < 0.0 ? -60.0 / slope : -1.0;
    };

    decay.rt60 = decaySlopeTime (-5.0, -35.0);
    decay.rt60Basis = "T30";
    if (decay.rt60 < 0.0)
    {
        decay.rt60 = decaySlopeTime (-5.0, -25.0);
        decay.rt60Basis = decay.rt60 < 0.0 ? "" : "T20";
    }

    if (const auto i = decayIndexBelow (-10.0); i >= 0)
        decay.edt = 6.0 * (double) i / sampleRate;

    // The tail: blocks down to -60 dB under the impulse's, counted net of the measurement's own
    // ring and only where they stand 6 dB above it.
    if (! blocks.empty() && blocks[0] > 0.0)
    {
        long last = -1;
        for (size_t j = 0; j < blocks.size(); ++j)
        {
            const auto own = j < referenceBlocks.size() ? referenceScale * referenceBlocks[j] : 0.0;
            const auto excess = blocks[j] - noise - own;
            if (excess >= impulseBlock * 1e-6 && excess > 3.0 * own)
                last = (long) j;
        }

        const auto unfinished = last + 1 >= (long) blocks.size();
        const auto noisy = noise > 0.0 && noise >= impulseBlock * 1e-6;
        decay.tailMs = unfinished || noisy ? -1.0 : static_cast<double> (last + 1) * blockMs;

        // The measurement's own tail, by the same rule against its own impulse: a decay that ends
        // no later is not told from it.
        if (hasReference && ! referenceBlocks.empty())
        {
            long ownLast = -1;
            for (size_t j = 0; j < referenceBlocks.size(); ++j)
                if (referenceBlocks[j] >= ownImpulseBlock * 1e-6)
                    ownLast = (long) j;
            decay.resolvedMs = static_cast<double> (ownLast + 1) * blockMs;
            if (! unfinished && ! noisy && last + 1 <= ownLast + 1)
            {
                decay.unresolved = true;
                decay.tailMs = decay.rt60 = decay.edt = -1.0;
                decay.rt60Basis = {};
            }
        }
    }

    // An all-zero response has no largest sample to refer to: its envelope reads no level.
    for (size_t i = 0; i < end; i += blockLength)
    {
        decay.timeMs.push_back (1000.0 * (double) i / sampleRate);
        decay.edcDb.push_back (level[i]);
        const auto block = i / blockLength;
        decay.envelopeDb.push_back (block >= blocks.size() ? std::numeric_limits<double>::quiet_NaN()
                                    : pMax > 0.0             ? powerToDb (blocks[block] / pMax)
                                                             : noLevelDb);
    }

    return decay;
}
} // namespace trelka
