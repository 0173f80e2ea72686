// The outside XML reader: any bytes, as text and in JUCE's binary wrapper. What it accepts,
// JUCE's writer writes out again, and that text must read back (saved states must restore) and
// must keep reading the same; JUCE's own parser, which the settings file still hands values to,
// meets only such text.
#include "platform/XmlReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    if (const auto xml = trelka::readXml (data, size, error))
    {
        const auto written = xml->toString();
        const auto back = trelka::readXml (written, error);
        if (back == nullptr)
            __builtin_trap();
        const auto again = back->toString();
        const auto third = trelka::readXml (again, error);
        if (third == nullptr || third->toString() != again)
            __builtin_trap();
        juce::parseXML (again);
    }
    trelka::readXmlFromBinary (data, size, error);
    return 0;
}
