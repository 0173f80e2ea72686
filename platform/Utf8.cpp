/*
 * Checks and repairs UTF-8 with one shared step: a helper measures the well-formed sequence at a
 * position, and both loops advance by its result. On a result of 0 the check gives up, while the
 * repair writes a replacement and goes on. The juce::String overloads measure the text up to its
 * terminating zero and hand it to the byte versions.
 */
#include "platform/Utf8.h"

#include <cstring>
#include <string>

namespace trelka
{
namespace
{
// The length of the well-formed sequence that starts at `at`, or 0 when there is none there.
size_t sequenceLength (const unsigned char* s, size_t at, size_t size) noexcept
{
    const auto lead = s[at];
    if (lead < 0x80)
        return 1;

    // The second byte's range depends on the lead: it rules out overlong forms, surrogates
    // (ED A0..BF) and code points above U+10FFFF (F4 90..BF).
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead == 0xe0)
        length = 3, low = 0xa0;
    else if (lead >= 0xe1 && lead <= 0xec)
        length = 3;
    else if (lead == 0xed)
        length = 3, high = 0x9f;
    else if (lead >= 0xee && lead <= 0xef)
        length = 3;
    else if (lead == 0xf0)
        length = 4, low = 0x90;
    else if (lead >= 0xf1 && lead <= 0xf3)
        length = 4;
    else if (lead == 0xf4)
        length = 4, high = 0x8f;
    else
        return 0;

    // Callers keep `at` below `size`, so the subtraction cannot wrap. The length test comes first
    // because it keeps s[at + 1], and the bytes the loop below reads, inside the buffer.
    if (size - at < length || s[at + 1] < low || s[at + 1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((s[at + i] & 0xc0) != 0x80)
            return 0;
    return length;
}
} // namespace

bool isValidUtf8 (const char* bytes, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);
    for (size_t at = 0; at < size;)
    {
        const auto length = sequenceLength (s, at, size);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

bool isValidUtf8 (const juce::String& text) noexcept
{
    const auto* bytes = text.toRawUTF8();
    return isValidUtf8 (bytes, std::strlen (bytes));
}

juce::String withValidUtf8 (const char* bytes, size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);
    std::string valid;
    valid.reserve (size);
    for (size_t at = 0; at < size;)
    {
        if (const auto length = sequenceLength (s, at, size); length > 0)
        {
            valid.append (bytes + at, length);
            at += length;
        }
        else
        {
            valid.append ("\xef\xbf\xbd");
            // Only one byte is skipped, so a good character right after a broken sequence
            // survives: E2 82 41 gives U+FFFD, U+FFFD, "A".
            ++at;
        }
    }
    return juce::String::fromUTF8 (valid.data(), static_cast<int> (valid.size()));
}

juce::String withValidUtf8 (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return withValidUtf8 (bytes, std::strlen (bytes));
}
} // namespace trelka
