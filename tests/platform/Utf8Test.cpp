/*
 * Feeds well-formed and malformed byte sequences to trelka::isValidUtf8 and trelka::withValidUtf8.
 * A single table drives both, through the overload for raw bytes and the one for juce::String, so
 * the two must agree.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    const char* label;
    std::string bytes;
    bool valid;
    const char* shown; // withValidUtf8, as UTF-8
};

TEST (Utf8, WellFormedSequencesOnly)
{
    // Malformed input gives one U+FFFD ("\xef\xbf\xbd") per offending byte, not per sequence:
    // "\xe2\x82x" becomes two of them and then "x". Some literals are split, as in "\x80" "b",
    // because a hex escape would otherwise take the "b" as a further digit.
    const Case cases[] = {
        { "empty", "", true, "" },
        { "ASCII", "gain:-6", true, "gain:-6" },
        { "two bytes U+00E9", "\xc3\xa9", true, "\xc3\xa9" },
        { "three bytes U+20AC", "\xe2\x82\xac", true, "\xe2\x82\xac" },
        { "four bytes U+1D11E", "\xf0\x9d\x84\x9e", true, "\xf0\x9d\x84\x9e" },
        { "highest code point U+10FFFF", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf" },
        { "stray continuation byte", "a\x80" "b", false, "a\xef\xbf\xbd" "b" },
        { "two-byte sequence cut at the end", "gain:\xc3", false, "gain:\xef\xbf\xbd" },
        { "three-byte sequence cut short", "\xe2\x82x", false, "\xef\xbf\xbd\xef\xbf\xbdx" },
        { "overlong '/' in two bytes", "\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd" },
        { "overlong in three bytes", "\xe0\x80\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "surrogate U+D800", "\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "byte never used", "\xff", false, "\xef\xbf\xbd" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (trelka::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid);
        // A juce::String made from raw UTF-8 keeps the bytes as they are, valid or not.
        const auto raw = juce::String::fromUTF8 (c.bytes.data(), static_cast<int> (c.bytes.size()));
        EXPECT_EQ (trelka::isValidUtf8 (raw), c.valid);
        // Compared as bytes, so that the result is checked in its exact encoding.
        EXPECT_EQ (std::string (trelka::withValidUtf8 (c.bytes.data(), c.bytes.size()).toRawUTF8()), std::string (c.shown));
        EXPECT_EQ (std::string (trelka::withValidUtf8 (raw).toRawUTF8()), std::string (c.shown));
    }
}
} // namespace
