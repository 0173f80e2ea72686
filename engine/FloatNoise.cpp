/*
 * Judges levels in dB against a fixed floor, then blanks or words the readings under it. The line
 * test, the blanking and the text share one comparison, so they agree on where the floor lies.
 */
#include "engine/FloatNoise.h"

#include "engine/Levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka
{
bool isFloatNoise (double db)
{
    return db < floatNoiseDb;
}

double arithmeticLevelDb (double stimulusDb, double answerDb)
{
    return std::max (stimulusDb, answerDb);
}

bool isFloatNoiseLine (double lineDb, double stimulusDb, double answerDb)
{
    // The first test matters beside quiet tones: a line at -300 is only 100 dB under a tone at
    // -200.
    return isNoLevel (lineDb) || isFloatNoise (lineDb - arithmeticLevelDb (stimulusDb, answerDb));
}

std::vector<double> withoutFloatNoise (std::vector<double> readings)
{
    for (auto& reading : readings)
        if (isFloatNoise (reading))
            reading = std::numeric_limits<double>::quiet_NaN();
    return readings;
}

juce::String floatNoiseText (const juce::String& what, const std::vector<std::vector<double>>& rows, const juce::String& unit,
                             const juce::String& every)
{
    bool any = false;
    for (const auto& row : rows)
        for (const auto reading : row)
        {
            if (! std::isfinite (reading))
                continue;
            // One finite reading at or above the floor rules the text out. Pass readings as they
            // were before withoutFloatNoise, whose gaps are skipped above.
            if (! isFloatNoise (reading))
                return {};
            any = true;
        }
    if (! any)
        return {};
    return what + " under " + juce::String (static_cast<int> (floatNoiseDb)) + " " + unit + " at every " + every
         + ": the float noise of the arithmetic";
}
} // namespace trelka
