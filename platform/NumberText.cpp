/*
 * Number reading that clamps instead of overflowing, and the decimals needed for a given
 * precision. readDouble scans the text by hand to find where the number ends, and leaves the
 * conversion of exactly that stretch to std::from_chars.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace trelka
{
namespace
{
bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool startsWithWord (const char* s, const char* end, const char* word) noexcept
{
    // Setting bit 0x20 turns an ASCII capital into its small letter, so `word` must be in small
    // letters. Only the start has to match: "Infinity" passes for "inf".
    for (; *word != 0; ++s, ++word)
        if (s == end || (*s | 0x20) != *word)
            return false;
    return true;
}

// Adds a decimal exponent digit, staying far inside the int range.
int extend (int value, char digit) noexcept
{
    // The result stays below 1000000000, so adding `power`, itself capped, cannot overflow an int.
    return value < 100000000 ? value * 10 + (digit - '0') : value;
}
} // namespace

double readDouble (const juce::String& text) noexcept
{
    const auto* s = text.toRawUTF8();
    const auto* end = s + std::strlen (s);
    while (s != end && isSpace (*s))
        ++s;

    bool negative = false;
    if (s != end && (*s == '-' || *s == '+'))
        negative = *s++ == '-';

    const auto sign = negative ? -1.0 : 1.0;
    if (startsWithWord (s, end, "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (startsWithWord (s, end, "inf"))
        return sign * std::numeric_limits<double>::infinity();

    // The mantissa, and the power of ten of its first significant digit (as in 0.d × 10^p).
    const auto* start = s;
    // "123" ends with power 3 (0.123 × 10^3), "0.00123" with -2: each zero between the point and
    // the first significant digit takes one off.
    int power = 0;
    bool digits = false, significant = false;
    for (; s != end && isDigit (*s); ++s)
    {
        digits = true;
        significant = significant || *s != '0';
        if (significant && power < 100000000)
            ++power;
    }
    if (s != end && *s == '.')
    {
        for (++s; s != end && isDigit (*s); ++s)
        {
            digits = true;
            if (! significant && *s == '0' && power > -100000000)
                --power;
            significant = significant || *s != '0';
        }
    }
    if (! digits)
        return 0.0;

    // An exponent counts only when it has digits.
    int exponent = 0;
    if (s != end && (*s == 'e' || *s == 'E'))
    {
        auto* e = s + 1;
        bool negativeExponent = false;
        if (e != end && (*e == '-' || *e == '+'))
            negativeExponent = *e++ == '-';
        if (e != end && isDigit (*e))
        {
            for (; e != end && isDigit (*e); ++e)
                exponent = extend (exponent, *e);
            if (negativeExponent)
                exponent = -exponent;
            // Moves on only past a complete exponent; in "5e+" the number ends before the "e" and
            // reads as 5.
            s = e;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars (start, s, value, std::chars_format::general);
    // from_chars reports too large and too small alike and leaves `value` alone, so the magnitude
    // decides: "1e400" gives 1 + 400, infinity; "1e-400" gives 1 - 400, zero.
    if (result.ec == std::errc::result_out_of_range)
        value = power + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        value = 0.0;
    return sign * value;
}

int readInteger (const juce::String& text) noexcept
{
    const auto* s = text.toRawUTF8();
    while (isSpace (*s))
        ++s;

    const bool negative = *s == '-';
    if (negative)
        ++s;

    // Accumulated as a negative number, whose range reaches one further.
    constexpr auto lowest = std::numeric_limits<int>::min();
    long long value = 0;
    // Digits stop counting once the limit is reached, which keeps the product well inside long
    // long.
    for (; isDigit (*s); ++s)
        if (value > lowest)
            value = value * 10 - (*s - '0');

    if (value < lowest)
        value = lowest;
    if (negative)
        return static_cast<int> (value);
    return value < -std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int> (-value);
}

int significantDecimals (double x, int n) noexcept
{
    if (! std::isfinite (x) || x == 0.0)
        return 0;
    const auto decimalsOf = [n] (double v) { return n - 1 - static_cast<int> (std::floor (std::log10 (std::abs (v)))); };
    const auto decimals = decimalsOf (x);
    // For 0.0099996 and n = 2, `decimals` is 4, the value rounds to 0.01, and counting again gives
    // 3.
    const auto scale = std::pow (10.0, decimals);
    const auto rounded = std::round (x * scale) / scale;
    // For a tiny x the scale can become infinite and `rounded` not a number; the first count then
    // stands.
    return std::isfinite (rounded) && rounded != 0.0 ? decimalsOf (rounded) : decimals;
}
} // namespace trelka
