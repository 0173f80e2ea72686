/*
 * Makes test signals and judges what comes out of a processor: whether two outputs match, whether
 * one is a constant gain of the other, whether a change clicks, and how much of a signal is a
 * given sine. Comparisons gather linear peaks in double and store them in decibels, so silence is
 * recognised through isNoLevel rather than by comparing with zero. holdsSignal is the common gate
 * of the click functions: clickAt uses it to choose between measuring a bend and measuring a
 * level, and worstClickBetween ranks the results. The functions keep no state between calls.
 */
#include "jobs/CheckSignals.h"

#include "engine/Levels.h"
#include "engine/SineAnalysis.h"

#include <cmath>

namespace trelka::plugin
{
// Uniform noise from -amplitude up to amplitude, the same for the same seed. One generator fills
// the first channel and runs on into the second, so the channels differ; with another length, the
// first channel begins the same but the second does not.
juce::AudioBuffer<float> makeNoise (int samples, double amplitude, std::int32_t seed)
{
    juce::AudioBuffer<float> noise (2, juce::jmax (0, samples));
    juce::Random random (seed);
    for (int c = 0; c < 2; ++c)
    {
        auto* out = noise.getWritePointer (c);
        for (int i = 0; i < noise.getNumSamples(); ++i)
            out[i] = static_cast<float> ((2.0 * random.nextDouble() - 1.0) * amplitude);
    }
    return noise;
}

bool Difference::none() const
{
    return nonFinite == 0 && trelka::isNoLevel (largestDb);
}

// Non-finite samples are judged apart from the finite ones, so that differenceText can still
// describe the finite part when some samples are NaN or infinite.
bool Difference::withinArithmetic() const
{
    return nonFinite == 0 && finiteWithinArithmetic();
}

// The limit moves with the output's peak. The no-level test is needed for two silent outputs:
// difference and peak then sit on the same floor, and the floor is not below itself by any margin.
bool Difference::finiteWithinArithmetic() const
{
    return trelka::isNoLevel (largestDb) || largestDb <= peakDb + arithmeticBelowPeakDb;
}

// An absolute limit in dBFS, unlike the arithmetic test, which follows the peak.
bool Difference::atMost (double db) const
{
    return nonFinite == 0 && largestDb <= db;
}

// Only the channels and samples both buffers have are compared. Missing ones do not count as a
// difference, and with no overlap the result reads as no difference, so lengths that matter have
// to be checked by the caller.
Difference compareOutputs (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto channels = juce::jmin (a.getNumChannels(), b.getNumChannels());
    const auto length = juce::jmin (a.getNumSamples(), b.getNumSamples());
    Difference result;
    auto largest = 0.0, peak = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const auto* x = a.getReadPointer (c);
        const auto* y = b.getReadPointer (c);
        for (int i = 0; i < length; ++i)
        {
            const auto finiteX = std::isfinite (x[i]), finiteY = std::isfinite (y[i]);
            if (finiteX && finiteY)
            {
                largest = juce::jmax (largest, std::abs (static_cast<double> (x[i]) - static_cast<double> (y[i])));
                peak = juce::jmax (peak, std::abs (static_cast<double> (x[i])), std::abs (static_cast<double> (y[i])));
            }
            else if (! (std::isnan (x[i]) && std::isnan (y[i])) && x[i] != y[i])
            {
                // NaN against NaN, and infinities of the same sign, count as equal. What lands
                // here is NaN or infinity against a number, NaN against infinity, or infinities of
                // opposite sign.
                ++result.nonFinite;
            }
        }
    }
    result.largestDb = trelka::amplitudeToDb (largest);
    result.peakDb = trelka::amplitudeToDb (peak);
    return result;
}

juce::String differencePeakText (double differenceDb, double outputPeakDb)
{
    const auto level = juce::String (differenceDb, 1) + " dBFS";
    if (trelka::isNoLevel (outputPeakDb))
        return level;
    // Rounded to the printed tenth before the sign is read, so -0.04 dB becomes "level with" and
    // not "0.0 dB under".
    const auto apart = juce::roundToInt ((differenceDb - outputPeakDb) * 10.0) / 10.0;
    if (apart == 0.0)
        return level + ", level with the output's peak";
    return level + ", " + juce::String (std::abs (apart), 1) + (apart < 0.0 ? " dB under" : " dB over") + " the output's peak";
}

juce::String differenceText (const Difference& difference)
{
    juce::String finitePart;
    // Tests the finite part alone: withinArithmetic would be false as soon as one sample was
    // non-finite, and the text would then claim a level difference that is not there.
    if (trelka::isNoLevel (difference.largestDb))
        finitePart = "the same, bit for bit";
    else if (difference.finiteWithinArithmetic())
        finitePart = "the same within the arithmetic";
    else
        finitePart = "differ by up to " + differencePeakText (difference.largestDb, difference.peakDb);
    if (difference.nonFinite == 0)
        return finitePart;
    return "NaN or infinity apart at " + juce::String (difference.nonFinite)
           + (difference.nonFinite == 1 ? " sample" : " samples") + "; elsewhere " + finitePart;
}

juce::String ConstantGain::text() const
{
    // Anything under 0.05 dB would print as 0.0 and is dropped. A plain copy thus gives an empty
    // text, a flipped one "inverted", and a factor of -0.5 "inverted and 6.0 dB quieter".
    const auto level = std::abs (db) < 0.05 ? juce::String() : juce::String (std::abs (db), 1) + (db < 0.0 ? " dB quieter" : " dB louder");
    if (! inverted)
        return level;
    return level.isEmpty() ? juce::String ("inverted") : "inverted and " + level;
}

// Two passes: the first finds the least-squares factor, the second checks it on every sample. For
// 0.5, -0.25 against -0.25, 0.125 the sums are -0.15625 and 0.3125, so the factor is -0.5 and
// nothing is left over.
ConstantGain constantGain (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    const auto channels = juce::jmin (reference.getNumChannels(), other.getNumChannels());
    const auto length = juce::jmin (reference.getNumSamples(), other.getNumSamples());
    auto cross = 0.0, power = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double x = reference.getSample (c, i), y = other.getSample (c, i);
            if (! std::isfinite (x) || ! std::isfinite (y))
                return {};
            cross += x * y;
            power += x * x;
        }
    // A silent reference has no factor to divide out, and a cross sum of 0 would give a factor of
    // 0, which has no level in decibels.
    if (power <= 0.0 || cross == 0.0)
        return {};

    // The factor that fits best, then whether every sample keeps to it within the arithmetic.
    const auto factor = cross / power;
    // The largest residual counts, not the average, so one sample off the line is enough to reject
    // the gain.
    auto residual = 0.0, peak = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double x = reference.getSample (c, i), y = other.getSample (c, i);
            residual = juce::jmax (residual, std::abs (y - factor * x));
            peak = juce::jmax (peak, std::abs (x), std::abs (y));
        }
    if (trelka::amplitudeToDb (residual) > trelka::amplitudeToDb (peak) + arithmeticBelowPeakDb)
        return {};
    return { true, trelka::amplitudeToDb (std::abs (factor)), factor < 0.0 };
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int first)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        for (int i = juce::jmax (0, first); i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (x[i]))
                return false;
    }
    return true;
}

// Covers first up to but not including end, clipped to the buffer, so clickAt may ask for windows
// that reach past either edge. NaN and infinity are passed over, and an empty range gives the
// level of 0.
double peakLevelDb (const juce::AudioBuffer<float>& buffer, int first, int end)
{
    auto peak = 0.0;
    const auto last = juce::jmin (end, buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        for (int i = juce::jmax (0, first); i < last; ++i)
            if (std::isfinite (x[i]))
                peak = juce::jmax (peak, std::abs (static_cast<double> (x[i])));
    }
    return trelka::amplitudeToDb (peak);
}

// Both tests are needed. With a silent input the second alone would accept a silent output, since
// the floor is above the floor less a margin; the first rules that out.
bool holdsSignal (double outputPeakDb, double inputPeakDb)
{
    return outputPeakDb > trelka::noLevelDb + 1.0 && outputPeakDb > inputPeakDb - signalBelowInputDb;
}

int countDenormals (const juce::AudioBuffer<float>& buffer)
{
    auto count = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        // The samples must be classified as float: widened to double, a float subnormal becomes a
        // normal number. Zero is not counted.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::fpclassify (x[i]) == FP_SUBNORMAL)
                ++count;
    }
    return count;
}

juce::String levelText (double db)
{
    return trelka::isNoLevel (db) ? juce::String ("silence") : juce::String (db, 1) + " dB";
}

// Zero on a straight line, small on a smooth wave, large at a step: a full-scale 997 Hz sine at 48
// kHz reaches about 0.017, while a step of 0.5 gives 0.5. Reads two samples back without a check,
// so n must be at least 2.
double secondDifference (const juce::AudioBuffer<float>& buffer, int channel, int n)
{
    const auto* x = buffer.getReadPointer (channel);
    return std::abs (static_cast<double> (x[n]) - 2.0 * static_cast<double> (x[n - 1]) + static_cast<double> (x[n - 2]));
}

double peakSecondDifference (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    auto peak = 0.0;
    const auto end = juce::jmin (to, buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = juce::jmax (2, from); n < end; ++n)
        {
            const auto value = secondDifference (buffer, c, n);
            if (value > peak) // false for NaN
                peak = value;
        }
    return peak;
}

bool Click::clicks (double inputPeakDb) const
{
    // 12 dB is a bend about four times as sharp as the sharpest one around it.
    return outOfSilence ? holdsSignal (peakDbfs, inputPeakDb) : db > 12.0;
}

juce::String Click::text() const
{
    if (outOfSilence)
        return "a click out of silence at " + juce::String (peakDbfs, 1) + " dBFS";
    return (db >= 0.0 ? "+" : "") + juce::String (juce::roundToInt (db)) + " dB";
}

// Compares the sharpest bend in the 20 ms after the change with the sharpest in quiet stretches
// before and after it. The stretch from 20 to 40 ms after the change belongs to neither, which
// keeps a settling tail out of the yardstick.
Click clickAt (const juce::AudioBuffer<float>& buffer, int at, double sampleRate, double inputPeakDb,
               const juce::AudioBuffer<float>* undisturbed)
{
    // Cut to whole samples, so at 44.1 kHz a millisecond is 44 samples and the windows are
    // slightly short.
    const auto ms = static_cast<int> (0.001 * sampleRate);
    Click result;
    result.at = at;
    result.heard = holdsSignal (peakLevelDb (buffer, at - 60 * ms, at + 90 * ms), inputPeakDb);
    if (! result.heard)
        return result;

    // Silence before and after leaves no bend to read a click against: what comes out at the
    // change is a click by its own level.
    if (! holdsSignal (peakLevelDb (buffer, at - 60 * ms, at - 2), inputPeakDb)
        && ! holdsSignal (peakLevelDb (buffer, at + 40 * ms, at + 90 * ms), inputPeakDb))
    {
        result.outOfSilence = true;
        result.peakDbfs = peakLevelDb (buffer, at - 1, at + 20 * ms);
        return result;
    }

    const auto click = peakSecondDifference (buffer, at - 1, at + 20 * ms);
    // The largest of the three is the yardstick, so a bend the signal has of its own, nearby or at
    // the same place in the undisturbed run, is not taken for a click. For instance, 0.08 against
    // 0.01 is eight times, about 18 dB.
    const auto around = juce::jmax (peakSecondDifference (buffer, at - 60 * ms, at - 2),
                                    peakSecondDifference (buffer, at + 40 * ms, at + 90 * ms),
                                    undisturbed != nullptr ? peakSecondDifference (*undisturbed, at - 1, at + 20 * ms) : 0.0);
    result.db = around > 0.0 ? trelka::amplitudeToDb (click / around) : trelka::noLevelDb;
    return result;
}

namespace
{
// Whether a click is worse than another: one that clicks over one that does not, then a click
// out of silence over a bend, then the louder.
bool worse (const Click& a, const Click& b, double inputPeakDb)
{
    // This order lets the default Click that worstClickBetween starts from give way to the first
    // one heard.
    if (a.clicks (inputPeakDb) != b.clicks (inputPeakDb))
        return a.clicks (inputPeakDb);
    if (a.heard != b.heard)
        return a.heard;
    if (a.outOfSilence != b.outOfSilence)
        return a.outOfSilence;
    // Both are of the same kind by now, so levels are compared with levels and bend ratios with
    // bend ratios.
    return a.outOfSilence ? a.peakDbfs > b.peakDbfs : a.db > b.db;
}
} // namespace

Click worstClickBetween (const juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& undisturbed, int from,
                         int to, double sampleRate, double inputPeakDb)
{
    // Steps of 10 ms are shorter than clickAt's 20 ms window, so neighbouring windows overlap and
    // leave no gap.
    const auto step = juce::jmax (1, static_cast<int> (0.01 * sampleRate));
    Click worst;
    // The end is always tried, even off the grid: from 0 to 1000 in steps of 480 this visits 0,
    // 480, 960 and 1000, then 1001 ends the loop. If from is past to, the default Click comes
    // back.
    for (auto at = from; at <= to; at = at < to ? juce::jmin (at + step, to) : to + 1)
        if (const auto click = clickAt (buffer, at, sampleRate, inputPeakDb, &undisturbed); worse (click, worst, inputPeakDb))
            worst = click;
    return worst;
}

// A delay of whole cycles leaves a sine unchanged and cannot be seen. This looks for a frequency
// near testSineHz at which none of the delays comes close to that, while a jump at sample jumpAt
// still shows.
double sineHzShowingDelays (double rate, const std::vector<int>& delays, int jumpAt)
{
    // At 997 Hz the jump 0.15 s in meets the sine at 0.31 of its peak: no less.
    constexpr double leastAtJump = 0.3;
    const auto pi = juce::MathConstants<double>::pi;
    const auto steps = [&] (double hz)
    {
        // The phase is counted from sample 0, so this holds for a sine that starts there at zero.
        const auto phase = 2.0 * pi * hz * jumpAt / rate;
        if (std::abs (std::sin (phase)) < leastAtJump)
            return false;
        // The difference from the delayed copy is 2 sin (π hz d / rate) times this cosine. The
        // sine factor is what apart measures; here the cosine must not vanish at the jump. Delays
        // of 0 or less are ignored.
        for (const auto delay : delays)
            if (delay > 0 && std::abs (std::cos (phase - pi * hz * delay / rate)) < leastAtJump) // x (t) - x (t - d)
                return false;
        return true;
    };
    // How far the worst of the delays leaves the sine from a whole number of cycles: 0 when one
    // lands on it, 1 when all land half a cycle over.
    const auto apart = [rate, &delays] (double hz)
    {
        auto least = 1.0;
        for (const auto delay : delays)
            if (delay > 0)
                least = juce::jmin (least, std::abs (std::sin (juce::MathConstants<double>::pi * hz * delay / rate)));
        return least;
    };
    if (apart (trelka::testSineHz) >= 0.5) // sin (π / 6): a sixth of a cycle or more over
        return trelka::testSineHz;
    // Stays the answer when no candidate within 10 Hz does better. That reach moves a delay of
    // 2400 samples at 48 kHz by half a cycle, and shorter delays by less. The 1e-9 below stops
    // rounding from passing as a gain.
    auto best = trelka::testSineHz;
    auto bestApart = apart (best);
    for (int k = 1; k <= 1000; ++k) // nearest first, so a tie keeps the nearer
        for (const auto hz : { trelka::testSineHz - 0.01 * k, trelka::testSineHz + 0.01 * k })
            if (const auto a = apart (hz); a > bestApart + 1.0e-9 && steps (hz))
            {
                best = hz;
                bestApart = a;
            }
    return best;
}

// The part of the power from from up to to, over all channels together, that a sine at hz
// explains: 1 for that sine alone, near 0.5 with as much unrelated noise added. Each channel is
// fitted with its own amplitude and phase, so the sine's starting point does not matter.
double sineShare (const juce::AudioBuffer<float>& buffer, int from, int to, double hz, double rate)
{
    const auto first = juce::jmax (0, from), end = juce::jmin (to, buffer.getNumSamples());
    auto total = 0.0, fitted = 0.0;
    const auto step = juce::MathConstants<double>::twoPi * hz / rate;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // The least-squares fit of a sin + b cos: the normal equations of the two.
        double ss = 0.0, cc = 0.0, sc = 0.0, xs = 0.0, xc = 0.0;
        for (int i = first; i < end; ++i)
        {
            const double x = buffer.getSample (c, i);
            if (! std::isfinite (x))
                continue;
            const auto s = std::sin (step * i), k = std::cos (step * i);
            ss += s * s;
            cc += k * k;
            sc += s * k;
            xs += x * s;
            xc += x * k;
            total += x * x;
        }
        const auto determinant = ss * cc - sc * sc;
        // No unique fit, as with an empty range. The channel adds nothing to the fitted power,
        // though its samples stay in the total.
        if (determinant <= 0.0)
            continue;
        const auto a = (xs * cc - xc * sc) / determinant, b = (xc * ss - xs * sc) / determinant;
        fitted += a * xs + b * xc; // the fitted sine's power: its projection on the samples
    }
    // Rounding can carry the quotient slightly outside 0 to 1, hence the clamp; silence gives 0
    // rather than a division by zero.
    return total > 0.0 ? juce::jlimit (0.0, 1.0, fitted / total) : 0.0;
}

juce::String hertzText (double hz)
{
    // Whole hundredths decide the number of decimals without floating-point remainders: 997 gives
    // "997 Hz", 996.5 "996.5 Hz" and 996.53 "996.53 Hz".
    const auto hundredths = juce::roundToInt (hz * 100.0);
    if (hundredths % 100 == 0)
        return juce::String (hundredths / 100) + " Hz";
    return juce::String (hundredths / 100.0, hundredths % 10 == 0 ? 1 : 2) + " Hz";
}
} // namespace trelka::plugin
