#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace trelka
{
// Bounds on one outside XML document. Memory and time stay proportional to `maxBytes`: each
// element, attribute and text counts against `maxNodes`; element and attribute names enter
// JUCE's process-wide string pool, whose insertions cost more the more names it holds, so the
// distinct names are bounded too, and attributes per element because JUCE looks each one up
// when it adds the next.
struct XmlLimits
{
    size_t maxBytes = 16 * 1024 * 1024;
    int maxDepth = 64;
    size_t maxNodes = 1000000;
    size_t maxNames = 1000;
    size_t maxAttributesPerElement = 1000;
};

// The one way in for XML the program did not make itself in this run: saved states, settings,
// the recent list, the plug-in cache and the scanner's output. JUCE's own parser reads past the
// end of a truncated character and can loop for ever on malformed input, so it never sees
// these bytes; expat reads them instead, into the juce::XmlElement tree JUCE's parser would
// have built (texts that are only white space dropped, comments and processing instructions
// skipped).
//
// Accepted: well-formed XML 1.0 in valid UTF-8 (a declared encoding is not followed), within the
// limits, without a document type declaration. A character reference to a character that XML
// does not allow, which JUCE's writer produces for control characters, reads as U+FFFD instead
// of failing the document. On failure the result is empty and `error` holds a short reason;
// on success `error` is left alone. Any thread.
std::unique_ptr<juce::XmlElement> readXml (const void* bytes, size_t size, juce::String& error,
                                           const XmlLimits& limits = {});
std::unique_ptr<juce::XmlElement> readXml (const juce::String& text, juce::String& error,
                                           const XmlLimits& limits = {});

// The whole file, which is not read at all when it is larger than the limit.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::String& error,
                                               const XmlLimits& limits = {});

// The element in JUCE's binary wrapper (juce::AudioProcessor::copyXmlToBinary: a magic number,
// the text's length, the text), read as JUCE reads it (the text ends at the stated length, the
// data's end or a zero byte, whichever comes first).
std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, size_t size, juce::String& error,
                                                     const XmlLimits& limits = {});
} // namespace trelka
