/*
 * Turns untrusted XML bytes into a juce::XmlElement tree with expat, under fixed limits. The
 * string, file and binary entry points all end in the byte version of readXml, which checks size
 * and UTF-8, rewrites character references expat would refuse, then parses the document in one
 * call. During that call expat drives TreeBuilder, which keeps a stack of open elements and hands
 * over the root when the outermost one closes. A broken limit is recorded in the builder and stops
 * the parser, so readXml looks there before it asks expat for an error.
 */
#include "platform/XmlReader.h"

#include "platform/Utf8.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace trelka
{
namespace
{
// juce::AudioProcessor's mark for its binary XML wrapper.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// expat takes a document's length as an int.
constexpr size_t largestDocument = static_cast<size_t> (std::numeric_limits<int>::max());

// Leaves out the control characters other than tab, line feed and carriage return, the surrogates,
// and U+FFFE and U+FFFF.
bool isXmlCharacter (juce::uint32 c) noexcept
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
        || (c >= 0x10000 && c <= 0x10ffff);
}

int digitValue (char c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 turns an upper-case letter into its lower-case form: 'F' (0x46) becomes 'f'
    // (0x66), which gives 15.
    if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// The length of a character reference ("&#65;", "&#x41;") at `at` whose character XML does not
// allow, or 0 when there is none there. Malformed references are left for expat to refuse.
size_t disallowedReferenceAt (const char* s, size_t size, size_t at) noexcept
{
    // The shortest complete reference, such as "&#1;", has four characters, so s[at + 1] and s[at
    // + 2] can be read after this test.
    if (size - at < 4 || s[at + 1] != '#')
        return 0;
    const bool hex = s[at + 2] == 'x';
    auto i = at + (hex ? 3 : 2);
    juce::uint32 value = 0;
    const auto firstDigit = i;
    // The value sticks at 0x110000, one past the last code point. A reference with any number of
    // digits therefore cannot wrap round to an allowed character, and it counts as disallowed.
    for (; i < size && digitValue (s[i], hex) >= 0; ++i)
        value = std::min<juce::uint32> (value * (hex ? 16 : 10) + (juce::uint32) digitValue (s[i], hex), 0x110000);
    if (i == firstDigit || i >= size || s[i] != ';' || isXmlCharacter (value))
        return 0;
    return i + 1 - at;
}

// JUCE's writer escapes a control character as "&#1;", which XML does not allow and expat
// refuses. The copy in `out` has every such reference replaced by one to U+FFFD; false, with
// `out` untouched, when the bytes hold none.
bool replaceDisallowedReferences (const char* s, size_t size, std::string& out)
{
    bool replaced = false;
    // Everything before this offset is already in `out`. For "a&#1;b" the match at 1 appends "a"
    // and the replacement, moves this to 5, and the tail "b" follows after the loop.
    size_t copied = 0;
    for (size_t at = 0; at < size;)
    {
        const auto* amp = static_cast<const char*> (std::memchr (s + at, '&', size - at));
        if (amp == nullptr)
            break;
        at = static_cast<size_t> (amp - s);
        const auto length = disallowedReferenceAt (s, size, at);
        if (length == 0)
        {
            // Only the ampersand is passed, as a reference may start at the very next character.
            ++at;
            continue;
        }
        if (! replaced)
            out.reserve (size + 16);
        replaced = true;
        out.append (s + copied, at - copied);
        out.append ("&#xFFFD;");
        at += length;
        copied = at;
    }
    if (! replaced)
        return false;
    out.append (s + copied, size - copied);
    return true;
}

bool hasNonWhitespace (const std::string& text) noexcept
{
    return text.find_first_not_of (" \t\r\n") != std::string::npos;
}

juce::String fromUtf8 (const char* text, size_t size)
{
    return juce::String::fromUTF8 (text, static_cast<int> (size));
}

// Builds the element tree from expat's callbacks. Children are collected per open element and
// linked in when it closes, from the back: juce::XmlElement can only append a child by walking
// to the end of its list, which would make a long list cost its length squared.
class TreeBuilder
{
public:
    // Registers its own address with expat, so the builder must stay where it is, and
    // `limitsToUse` must stay alive, until parsing is over.
    TreeBuilder (XML_Parser parserToStop, const XmlLimits& limitsToUse) : parser (parserToStop), limits (limitsToUse)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characters);
        XML_SetStartDoctypeDeclHandler (parser, doctype);
    }

    // Stays null until the outermost element closes.
    std::unique_ptr<juce::XmlElement> root;
    // Empty while all goes well. Once it is set, later callbacks do nothing and readXml throws the
    // tree away.
    juce::String failure;

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        std::string text;
    };

    // Callbacks run inside expat's C code: nothing may be thrown through it.
    template <typename Step>
    static void guarded (void* user, Step&& step)
    {
        auto& builder = *static_cast<TreeBuilder*> (user);
        // expat may still deliver a callback after it was told to stop, such as the end of an
        // empty element whose start was refused. That element was never pushed, so handling its
        // end would pop the wrong entry or an empty stack.
        if (builder.failure.isNotEmpty())
            return;
        try
        {
            step (builder);
        }
        catch (const std::bad_alloc&)
        {
            builder.stop ("not enough memory");
        }
    }

    static void XMLCALL startElement (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        guarded (user, [&] (TreeBuilder& b) { b.start (name, attributes); });
    }

    static void XMLCALL endElement (void* user, const XML_Char*)
    {
        guarded (user, [] (TreeBuilder& b) { b.end(); });
    }

    static void XMLCALL characters (void* user, const XML_Char* text, int length)
    {
        guarded (user, [&] (TreeBuilder& b) {
            // expat may deliver one run of text in several pieces, so they are joined here until
            // the next tag. No handler is set for comments, so "a<!-- x -->b" becomes the single
            // text "ab".
            if (! b.open.empty())
                b.open.back().text.append (text, static_cast<size_t> (length));
        });
    }

    static void XMLCALL doctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // Stopping here comes before any entity can be declared, so no document can define
        // entities that expand to huge text.
        guarded (user, [] (TreeBuilder& b) { b.stop ("a document type declaration is not accepted"); });
    }

    void stop (const juce::String& reason)
    {
        failure = reason;
        // XML_FALSE makes the stop final: the parse cannot be resumed, and XML_Parse returns an
        // error.
        XML_StopParser (parser, XML_FALSE);
    }

    bool count()
    {
        // Counts before comparing, so exactly maxNodes nodes are accepted and the next one stops
        // the parse.
        if (++nodes <= limits.maxNodes)
            return true;
        stop ("more than " + juce::String (limits.maxNodes) + " elements, attributes and texts");
        return false;
    }

    bool knownName (const char* name)
    {
        // Element and attribute names share one set. When it is full, a name seen before still
        // passes, and adding it again changes nothing.
        if (names.size() < limits.maxNames || names.count (name) > 0)
        {
            names.emplace (name);
            return true;
        }
        stop ("more than " + juce::String (limits.maxNames) + " different names");
        return false;
    }

    void start (const XML_Char* name, const XML_Char** attributes)
    {
        // Text before a child has to be stored before that child to keep document order: "a<b/>c"
        // yields the text "a", the element b, then the text "c".
        if (! open.empty())
            flushText (open.back());
        // The new element is not on the stack yet, so a limit of 64 accepts 64 nested elements and
        // refuses the 65th. A negative limit counts as 0 and refuses even the root.
        if (open.size() >= static_cast<size_t> (std::max (limits.maxDepth, 0)))
            return stop ("nested deeper than " + juce::String (limits.maxDepth) + " elements");
        if (! count() || ! knownName (name))
            return;

        // expat passes names and values in turn, ended by a null pointer. They are counted first
        // so that an element with too many is refused before any attribute is added.
        size_t pairs = 0;
        while (attributes[2 * pairs] != nullptr)
            ++pairs;
        if (pairs > limits.maxAttributesPerElement)
            return stop ("more than " + juce::String (limits.maxAttributesPerElement) + " attributes on one element");

        auto element = std::make_unique<juce::XmlElement> (fromUtf8 (name, std::strlen (name)));
        for (size_t i = 0; i < pairs; ++i)
        {
            const auto* attributeName = attributes[2 * i];
            const auto* value = attributes[2 * i + 1];
            // Returning here drops the half-built element, which is not yet on the stack.
            if (! count() || ! knownName (attributeName))
                return;
            element->setAttribute (juce::Identifier (fromUtf8 (attributeName, std::strlen (attributeName))),
                                   fromUtf8 (value, std::strlen (value)));
        }
        open.push_back ({ std::move (element), {}, {} });
    }

    void end()
    {
        flushText (open.back());
        auto closing = std::move (open.back());
        open.pop_back();

        // For children a, b, c this prepends c, then b, then a, which leaves them in document
        // order. Each release hands ownership of the child to its parent.
        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement (child->release());

        if (open.empty())
            root = std::move (closing.element);
        else
            open.back().children.push_back (std::move (closing.element));
    }

    // A run of text between two tags becomes one text element, as JUCE's parser makes it; a run
    // of white space alone is dropped.
    void flushText (OpenElement& element)
    {
        // White space alone does not count as a node. When the limit is reached here the callers
        // carry on, but `failure` is set by then and the tree is never returned.
        if (hasNonWhitespace (element.text) && count())
            element.children.emplace_back (juce::XmlElement::createTextElement (fromUtf8 (element.text.data(), element.text.size())));
        element.text.clear();
    }

    XML_Parser parser;
    const XmlLimits& limits;
    // The path from the root to the current element, innermost last; new text and closed children
    // go to the last entry.
    std::vector<OpenElement> open;
    size_t nodes = 0;
    std::unordered_set<std::string> names;
};

struct ParserFree
{
    void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
};

juce::String largerThan (size_t bytes)
{
    return "larger than " + juce::String (static_cast<juce::int64> (bytes)) + " bytes";
}

size_t byteLimit (const XmlLimits& limits)
{
    // Never above the largest int, so the file reader's limit plus one and the length given to
    // expat stay in range.
    return std::min (limits.maxBytes, largestDocument);
}
} // namespace

std::unique_ptr<juce::XmlElement> readXml (const void* bytes, size_t size, juce::String& error, const XmlLimits& limits)
{
    const auto* text = static_cast<const char*> (bytes);
    if (size > byteLimit (limits))
    {
        error = largerThan (byteLimit (limits));
        return {};
    }
    if (! isValidUtf8 (text, size))
    {
        error = "not valid UTF-8";
        return {};
    }

    try
    {
        // Declared outside the block that fills it because `text` may point into it until the
        // parse is done.
        std::string rewritten;
        if (replaceDisallowedReferences (text, size, rewritten))
        {
            // The replacement has eight characters where "&#1;" has four, so the copy can outgrow
            // the original. Only expat's own bound is applied again; the caller's limit was for
            // the bytes passed in.
            if (rewritten.size() > largestDocument)
            {
                error = largerThan (largestDocument);
                return {};
            }
            text = rewritten.data();
            size = rewritten.size();
        }

        // The encoding is given, so a declaration in the document cannot switch expat to another.
        std::unique_ptr<XML_ParserStruct, ParserFree> parser (XML_ParserCreate ("UTF-8"));
        // Shares the handler below, so a parser that could not be created reports the same reason
        // as any other lack of memory.
        if (parser == nullptr)
            throw std::bad_alloc();

        TreeBuilder builder (parser.get(), limits);
        const auto status = XML_Parse (parser.get(), text, static_cast<int> (size), XML_TRUE);
        // Checked first because, after a stop from the builder, expat would only report that
        // parsing was aborted.
        if (builder.failure.isNotEmpty())
        {
            error = builder.failure;
            return {};
        }
        if (status != XML_STATUS_OK || builder.root == nullptr)
        {
            // expat counts lines from 1 but columns from 0, hence the added 1.
            error = "not well-formed XML: " + juce::String (XML_ErrorString (XML_GetErrorCode (parser.get())))
                  + " at line " + juce::String (static_cast<juce::int64> (XML_GetCurrentLineNumber (parser.get())))
                  + ", column " + juce::String (static_cast<juce::int64> (XML_GetCurrentColumnNumber (parser.get())) + 1);
            return {};
        }
        return std::move (builder.root);
    }
    catch (const std::bad_alloc&)
    {
        error = "not enough memory";
        return {};
    }
}

std::unique_ptr<juce::XmlElement> readXml (const juce::String& text, juce::String& error, const XmlLimits& limits)
{
    const auto* bytes = text.toRawUTF8();
    return readXml (bytes, std::strlen (bytes), error, limits);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::String& error, const XmlLimits& limits)
{
    if (! file.existsAsFile())
    {
        error = "no such file";
        return {};
    }
    const auto limit = byteLimit (limits);
    if (file.getSize() > static_cast<juce::int64> (limit))
    {
        error = largerThan (limit);
        return {};
    }

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        error = "cannot be opened";
        return {};
    }
    // One byte more than allowed tells a file that grew since its size was taken.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, static_cast<ssize_t> (limit) + 1);
    return readXml (data.getData(), data.getSize(), error, limits);
}

std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, size_t size, juce::String& error,
                                                     const XmlLimits& limits)
{
    // The header takes eight bytes, four for the mark and four for the length, and at least one
    // byte of text must follow. The size is tested before the mark is read.
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
    {
        error = "not JUCE's binary XML";
        return {};
    }
    // JUCE reads the length as a signed int and takes nothing when it is not positive.
    const auto stated = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (stated <= 0)
    {
        error = "not JUCE's binary XML";
        return {};
    }
    const auto* text = static_cast<const char*> (data) + 8;
    // With 100 bytes of data and a stated length of 200, 92 bytes are taken; a zero byte among
    // them shortens the text further.
    auto length = std::min (size - 8, static_cast<size_t> (stated));
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = static_cast<size_t> (zero - text);
    return readXml (text, length, error, limits);
}
} // namespace trelka
