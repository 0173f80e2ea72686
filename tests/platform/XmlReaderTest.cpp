/*
 * Holds trelka's XML reader against JUCE's own: what JUCE writes must read back the same, while
 * malformed, oversized or costly input must be refused with a telling error. Input comes as bytes,
 * as a juce::String, in JUCE's binary wrapper and from a file. Refusals and large documents run
 * under a memory bound and are timed, so a reader that gives the right answer at too high a cost
 * fails as well.
 */
#include "platform/XmlReader.h"
#include "tests/BoundedRun.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace
{
using trelka::readXml;

// Passes the size along, so that a zero byte inside the text reaches the reader instead of ending
// the input.
std::unique_ptr<juce::XmlElement> read (const std::string& bytes, juce::String& error,
                                        const trelka::XmlLimits& limits = {})
{
    return readXml (bytes.data(), bytes.size(), error, limits);
}

std::string repeated (const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST (XmlReader, ReadsWhatJuceWritesAsJuceReadsIt)
{
    // Values JUCE's writer has to escape one way or another.
    const char* awkward[] = {
        "plain", "quote \" and apostrophe '", "a < b > c & d", "line\nbreak and\r\nreturn", "tab\there",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e", "  leading and trailing  ", "&amp; written out", "",
    };
    juce::XmlElement root ("TRELKA");
    root.setAttribute ("version", 1);
    for (const auto* value : awkward)
    {
        auto* child = root.createNewChildElement ("PLUGIN");
        child->setAttribute ("name", juce::String::fromUTF8 (value));
        child->setAttribute ("numInputs", 2);
        // The empty value is tried as an attribute but gets no STATE element, as there would be no
        // text to put into it.
        if (*value != 0)
            child->createNewChildElement ("STATE")->addTextElement (juce::String::fromUTF8 (value));
    }

    // The layout decides whether there is white space between the tags, so both the indented and
    // the single-line form are read.
    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
    {
        const auto text = root.toString (format);
        juce::String error;
        const auto back = readXml (text, error);
        ASSERT_NE (back, nullptr) << error;
        // Both readers turn a line end written as it is into "\n"; attribute values keep theirs.
        EXPECT_EQ (back->toString(), juce::parseXML (text)->toString());
        int index = 0;
        for (auto* plugin : back->getChildWithTagNameIterator ("PLUGIN"))
            EXPECT_EQ (plugin->getStringAttribute ("name"), juce::String::fromUTF8 (awkward[index++]));
        // The loop would also pass with PLUGIN elements missing; the count makes sure that all
        // nine values came back.
        EXPECT_EQ (index, (int) std::size (awkward));
    }
}

TEST (XmlReader, ControlCharactersJuceEscapesReadAsReplacementCharacters)
{
    // JUCE writes U+0001 as "&#1;", which XML does not allow; the document still reads.
    juce::XmlElement root ("PLUGIN");
    root.setAttribute ("name", juce::String ("a") + juce::String::charToString (1) + "b");
    root.addTextElement (juce::String ("c") + juce::String::charToString (0x1b) + "d");
    const auto text = root.toString();
    // Guards the premise: if JUCE wrote the character in some other way, the checks below would
    // test something else.
    ASSERT_TRUE (text.contains ("&#1;"));

    juce::String error;
    const auto back = readXml (text, error);
    ASSERT_NE (back, nullptr) << error;
    EXPECT_EQ (back->getStringAttribute ("name"), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b"));
    EXPECT_EQ (back->getAllSubText(), juce::String::fromUTF8 ("c\xef\xbf\xbd" "d"));
}

TEST (XmlReader, TextBetweenTagsAsJuceCollectsIt)
{
    // The blank before B and the line end after C are dropped, being nothing but white space. The
    // entity, the CDATA section and the text on both sides of the comment join into one text
    // element, " x & <y>  z ", with two blanks where the comment stood. With the "w" inside C,
    // that gives the expected text.
    const std::string text = "<A> <B/> x &amp; <![CDATA[<y>]]> <!-- c --> z <?pi?><C>w</C>\n</A>";
    juce::String error;
    const auto ours = read (text, error);
    ASSERT_NE (ours, nullptr) << error;
    const auto juces = juce::parseXML (juce::String (text));
    EXPECT_EQ (ours->getAllSubText(), juces->getAllSubText());
    EXPECT_EQ (ours->getAllSubText(), " x & <y>  z w");
    juce::StringArray tags;
    for (auto* child : ours->getChildIterator())
        tags.add (child->isTextElement() ? "text" : child->getTagName());
    EXPECT_EQ (tags.joinIntoString (","), "B,text,C");
}

// One input with the start of the error it must give. Just the start is compared, because in some
// cases the rest is the parser's own wording. Cases that name no limits run with the defaults.
struct Refused
{
    const char* label;
    std::string bytes;
    const char* errorStart;
    trelka::XmlLimits limits = {};
};

TEST (XmlReader, RefusesWhatIsNotSoundXmlQuicklyAndInLittleMemory)
{
    // Each entity repeats the one before it ten times, so "&d;" would grow to 10 * 10 * 10 * 10 =
    // 10000 characters. The expected error names the document type, which shows that the reader
    // stops at the declaration and expands nothing.
    const auto laughs = "<!DOCTYPE L [<!ENTITY a \"aaaaaaaaaa\">" + repeated ("<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">", 1)
                      + "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><L>&d;</L>";
    // The limit cases go just past their bound: 65 levels against 64, 3 + 94 + 4 = 101 bytes
    // against 100, A and ten b making 11 nodes against 10, the four names A, b, c and d against 3,
    // and three attributes against 2. The zero byte case gives its length of 8, as the literal
    // would otherwise end at the zero.
    const Refused cases[] = {
        { "a character cut short at the end", "<TRELKA a=\"\xe2\x82", "not valid UTF-8" },
        { "a processing instruction where an attribute belongs", "<TRELKA><B=<?x?>>", "not well-formed XML: " },
        { "Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A b=\"\xe9\"/>", "not valid UTF-8" },
        { "entities of a document type", laughs, "a document type declaration is not accepted" },
        { "an external entity", "<!DOCTYPE A SYSTEM \"/etc/passwd\"><A/>", "a document type declaration is not accepted" },
        { "nested one too deep", repeated ("<A>", 65) + repeated ("</A>", 65), "nested deeper than 64 elements" },
        { "nothing", "", "not well-formed XML: no element found" },
        { "text alone", "hello", "not well-formed XML: " },
        { "two roots", "<A/><B/>", "not well-formed XML: junk after document element" },
        { "an unknown entity", "<A>&nope;</A>", "not well-formed XML: undefined entity" },
        { "a zero byte", std::string ("<A>\0</A>", 8), "not well-formed XML: " },
        { "tags that do not match", "<A><B></A>", "not well-formed XML: mismatched tag" },
        { "a duplicated attribute", "<A b=\"1\" b=\"2\"/>", "not well-formed XML: duplicate attribute" },
        { "more bytes than allowed", "<A>" + repeated ("x", 94) + "</A>", "larger than 100 bytes", { .maxBytes = 100 } },
        { "more nodes than allowed", "<A>" + repeated ("<b/>", 10) + "</A>", "more than 10 elements, attributes and texts",
          { .maxNodes = 10 } },
        { "more names than allowed", "<A><b/><c/><d/></A>", "more than 3 different names", { .maxNames = 3 } },
        { "more attributes than allowed", "<A b=\"1\" c=\"2\" d=\"3\"/>", "more than 2 attributes on one element",
          { .maxAttributesPerElement = 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::String error;
        std::unique_ptr<juce::XmlElement> xml;
        // The call returns the seconds taken, so the document and the error come out through the
        // captured variables.
        const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory,
                                                                [&] { xml = read (c.bytes, error, c.limits); });
        EXPECT_EQ (xml, nullptr);
        EXPECT_TRUE (error.startsWith (c.errorStart)) << error;
        EXPECT_LT (seconds, 1.0);
    }
}

TEST (XmlReader, ManySiblingsAndAttributesCostTheirNumberNotItsSquare)
{
    // 200000 children: linking each at the end of the list would walk 2e10 links.
    const auto text = "<R>" + repeated ("<a/>", 200000) + "</R>";
    juce::String error;
    std::unique_ptr<juce::XmlElement> xml;
    // Runs with the default limits, which therefore have to admit 800007 bytes and 200001
    // elements.
    const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory,
                                                            [&] { xml = read (text, error); });
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (xml->getNumChildElements(), 200000);
    EXPECT_LT (seconds, 5.0);
}

TEST (XmlReader, JuceBinaryWrapper)
{
    juce::XmlElement element ("REFERENCE");
    element.setAttribute ("gain", 0.5);
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (element, wrapped);

    juce::String error;
    const auto back = trelka::readXmlFromBinary (wrapped.getData(), wrapped.getSize(), error);
    ASSERT_NE (back, nullptr) << error;
    EXPECT_EQ (back->toString(), element.toString());

    // The wrapper starts with a four-byte mark and a four-byte little-endian length, and the text
    // follows at byte 8. This gives a copy with the length at offset 4 replaced and the text
    // untouched.
    const auto withLength = [&] (juce::uint32 length) {
        juce::MemoryBlock copy (wrapped);
        const auto stored = juce::ByteOrder::swapIfBigEndian (length);
        copy.copyFrom (&stored, 4, 4);
        return copy;
    };
    juce::MemoryBlock zeroInside (wrapped);
    // Overwrites the "g" of "gain". The single-line form is used because that is how the wrapper
    // stores the text, and since the text is ASCII, the character index is also the byte offset.
    zeroInside[8 + (size_t) element.toString (juce::XmlElement::TextFormat().singleLine()).indexOf ("gain")] = 0;

    // The mark alone is 8 bytes, a complete header with no text behind it. 0x80000000 is negative
    // when read as a signed 32-bit number, and a length of 20 ends before the element is closed.
    const std::pair<const char*, juce::MemoryBlock> refused[] = {
        { "nothing", {} },
        { "the mark alone", juce::MemoryBlock (wrapped.getData(), 8) },
        { "another mark", juce::MemoryBlock ("VC3!\x10\0\0\0<A/>", 12) },
        { "a zero length", withLength (0) },
        { "a negative length", withLength (0x80000000u) },
        { "a length that cuts the text", withLength (20) },
        { "a zero byte inside the element", zeroInside },
    };
    for (const auto& [label, data] : refused)
    {
        SCOPED_TRACE (label);
        EXPECT_EQ (trelka::readXmlFromBinary (data.getData(), data.getSize(), error), nullptr);
    }

    // A length beyond the data reads what is there, as JUCE does.
    const auto generous = withLength (1000000);
    EXPECT_NE (trelka::readXmlFromBinary (generous.getData(), generous.getSize(), error), nullptr) << error;
}

TEST (XmlReader, FilesAreReadOnlyWithinTheLimit)
{
    trelka::test::ScratchFolder folder { "trelka-xml-reader" };
    const auto file = folder / "doc.xml";
    // The file has 3 + 100 + 4 = 107 bytes. A limit of 106 refuses it and 107 accepts it, so the
    // limit itself is still allowed.
    ASSERT_TRUE (file.replaceWithText ("<A>" + juce::String::repeatedString ("x", 100) + "</A>"));

    juce::String error;
    EXPECT_EQ (trelka::readXmlFile (folder / "missing.xml", error), nullptr);
    EXPECT_EQ (error, "no such file");
    EXPECT_EQ (trelka::readXmlFile (file, error, { .maxBytes = 106 }), nullptr);
    EXPECT_EQ (error, "larger than 106 bytes");
    const auto read = trelka::readXmlFile (file, error, { .maxBytes = 107 });
    ASSERT_NE (read, nullptr) << error;
    EXPECT_EQ (read->getAllSubText().length(), 100);
}
} // namespace
