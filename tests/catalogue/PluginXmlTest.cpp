#include "catalogue/PluginXml.h"
#include "tests/JucePrinters.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::readPluginChildren;
using trelka::plugin::readPluginXml;

// Elements nested `levels` deep under nothing: the root is level 1. Each opening tag carries the
// given attributes.
std::string nested (int levels, const std::string& attributes = {})
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<e" + attributes + ">";
    for (int i = 0; i < levels; ++i)
        text += "</e>";
    return text;
}

class PluginXml : public ::testing::Test
{
protected:
    trelka::test::ScratchFolder scratch { "trelka-plugin-xml" };
    juce::File file = scratch / "input.xml";

    bool reads (const std::string& text)
    {
        EXPECT_TRUE (file.replaceWithData (text.data(), text.size()));
        return readPluginXml (file) != nullptr;
    }
};

TEST_F (PluginXml, NestingIsLimitedToSixteenLevelsWhateverHidesTheMarkup)
{
    const std::string declaration = "<?xml version=\"1.0\"?>\n";
    const auto hidden = nested (30); // markup that only counts where the parser reads elements

    const struct
    {
        const char* label;
        std::string text;
        bool read;
    } cases[] = {
        { "sixteen levels", declaration + nested (16), true },
        { "seventeen levels", declaration + nested (17), false },
        { "an empty element on level seventeen", "<r>" + nested (15).insert (15 * 3, "<e/>") + "</r>", false },
        { "an empty element on level sixteen", "<r>" + nested (14).insert (14 * 3, "<e/>") + "</r>", true },
        // Quoted '>' and "/>" do not end a tag early, so they hide no level.
        { "quoted tag ends, sixteen levels", nested (16, " a=\"/>\" b='>'"), true },
        { "quoted tag ends, seventeen levels", nested (17, " a=\"/>\" b='>'"), false },
        // Markup in comments, character data and instructions is not an element.
        { "comment", "<r><!--" + hidden + "--></r>", true },
        { "character data", "<r><![CDATA[" + hidden + "]]></r>", true },
        { "instruction", "<?pi " + hidden + "?>" + nested (3), true },
        // A document type declaration is not accepted, whatever it holds: neither the cache nor
        // a scanner writes one, and its entities could grow the text many times over.
        { "document type", "<!DOCTYPE r [<!ENTITY x \"" + hidden + "\">]>" + nested (3), false },
        // Ten megabytes of nesting is refused before the parser can recurse into it.
        { "ten megabytes of nesting", nested (10 * 1024 * 1024 / 7), false },
        { "not XML", "plain text", false },
        { "cut short", declaration + "<r><e a=\"1\">", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (reads (c.text), c.read) << c.label;
}

TEST_F (PluginXml, ADocumentInUtf16IsNotRead)
{
    const auto encode = [] (const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeByte ((char) 0xff);
        out.writeByte ((char) 0xfe); // little-endian byte-order mark
        for (const char c : text)
            out.writeShort ((short) c);
        return out.getMemoryBlock();
    };

    // Outside XML is read in UTF-8 only, as the cache and the scanner write it.
    for (const auto levels : { 1, 16, 17 })
    {
        ASSERT_TRUE (file.replaceWithData (encode (nested (levels)).getData(), encode (nested (levels)).getSize()));
        EXPECT_EQ (readPluginXml (file), nullptr) << levels;
    }
}

TEST_F (PluginXml, SizeIsLimitedTo32MiB)
{
    const juce::int64 limit = 32 * 1024 * 1024;
    const std::string document = "<PLUGINS/>";

    for (const auto& [size, read] : { std::pair { limit, true }, std::pair { limit + 1, false } })
    {
        // Leading blanks are allowed before the root, so the document stays well-formed.
        std::string text ((size_t) size - document.size(), ' ');
        text += document;
        EXPECT_EQ (reads (text), read) << size;
    }

    EXPECT_EQ (readPluginXml (scratch / "missing.xml"), nullptr);
}

TEST_F (PluginXml, OnlyTheBundlesOwnVst3TypesAreKept)
{
    const juce::File bundle ("/usr/lib/vst3/Maker/Good.vst3");
    const auto parent = juce::parseXML (R"(<BUNDLE>
        <PLUGIN name="Kept" format="VST3" file="/usr/lib/vst3/Maker/Good.vst3" uniqueId="1"/>
        <plugin name="Lower-case tag" format="VST3" file="/usr/lib/vst3/Maker/Good.vst3" uniqueId="2"/>
        <PLUGIN name="Trailing separator" format="VST3" file="/usr/lib/vst3/Maker/Good.vst3/" uniqueId="3"/>
        <PLUGIN name="Another bundle" format="VST3" file="/usr/lib/vst3/Maker/Other.vst3" uniqueId="4"/>
        <PLUGIN name="Another case" format="VST3" file="/usr/lib/vst3/maker/good.vst3" uniqueId="5"/>
        <PLUGIN name="Relative" format="VST3" file="Good.vst3" uniqueId="6"/>
        <PLUGIN name="No file" format="VST3" uniqueId="7"/>
        <PLUGIN name="Another format" format="VST" file="/usr/lib/vst3/Maker/Good.vst3" uniqueId="8"/>
        <PLUGIN name="Format in another case" format="vst3" file="/usr/lib/vst3/Maker/Good.vst3" uniqueId="9"/>
        <NOTE name="Not a plug-in" format="VST3" file="/usr/lib/vst3/Maker/Good.vst3"/>
      </BUNDLE>)");
    ASSERT_NE (parent, nullptr);

    juce::StringArray names;
    for (const auto& description : readPluginChildren (*parent, bundle))
        names.add (description.name);
    EXPECT_EQ (names, (juce::StringArray { "Kept", "Lower-case tag", "Trailing separator" }));
}
} // namespace
