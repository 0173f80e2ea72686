#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace trelka
{
// True when the bytes are well-formed UTF-8: every sequence complete, no stray continuation
// byte, no overlong form, no surrogate and nothing above U+10FFFF. Text from outside (a saved
// state, a file, a spec typed or restored) must pass this before JUCE's string functions see
// it: they step over a multi-byte sequence by its first byte alone, and a sequence cut short
// makes them read past the end.
bool isValidUtf8 (const char* bytes, size_t size) noexcept;

// The same for the bytes a juce::String holds; JUCE does not check them when a string is made
// from raw text.
bool isValidUtf8 (const juce::String& text) noexcept;

// The bytes as a string that is safe to show: each byte that does not belong to a well-formed
// sequence becomes U+FFFD.
juce::String withValidUtf8 (const char* bytes, size_t size);
juce::String withValidUtf8 (const juce::String& text);
} // namespace trelka
