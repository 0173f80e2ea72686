#include "processor/SettingsFile.h"

#include "platform/DataFolder.h"

#include <map>

namespace trelka::plugin
{
namespace
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Settings";
    options.filenameSuffix = ".xml";
    options.folderName = "Corvane Audio/Trelka";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// True when some element below holds both text and elements. JUCE's writer cannot put such a tree
// on one line (it passes a null line end to strlen), and its settings class writes every XML
// value on one line when it loads it.
bool mixesTextAndElements (const juce::XmlElement& element)
{
    bool text = false, elements = false;
    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            text = true;
            continue;
        }
        elements = true;
        if (mixesTextAndElements (*child))
            return true;
    }
    return text && elements;
}

// Whether JUCE's parser would take the text up as XML at all: it skips white space (space and
// the ASCII controls 9 to 13) and reads an element, a comment, a declaration or a processing
// instruction only from a "<". Any other text it gives back as no XML at once.
bool juceWouldParse (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c != ' ' && (c < 9 || c > 13))
            return c == '<';
    }
    return false;
}

// A stored value in the form JUCE's PropertiesFile writes it: a "val" attribute for text, the
// element itself for a value that is XML. Empty for a value JUCE must not be handed: JUCE's
// saver runs its own parser over every value again, which a "<" text the outside reader
// refuses could send into an endless loop or a stack overflow.
std::unique_ptr<juce::XmlElement> soundValue (const juce::XmlElement& stored)
{
    auto value = std::make_unique<juce::XmlElement> ("VALUE");
    value->setAttribute ("name", stored.getStringAttribute ("name"));

    if (stored.getNumChildElements() == 0)
    {
        // As JUCE's writer decides: XML only when its parser would read an element from it.
        const auto text = stored.getStringAttribute ("val");
        if (! juceWouldParse (text))
        {
            value->setAttribute ("val", text);
            return value;
        }
        juce::String error;
        auto element = readXml (text, error, settingsLimits);
        if (element == nullptr || mixesTextAndElements (*element))
            return {};
        value->addChildElement (element.release());
        return value;
    }

    auto* child = stored.getFirstChildElement();
    if (stored.getNumChildElements() != 1 || child->isTextElement() || mixesTextAndElements (*child))
        return {};
    value->addChildElement (new juce::XmlElement (*child));
    return value;
}

// The settings document as JUCE's PropertiesFile would write the values of `stored` that can be
// handed to JUCE: one "VALUE" per name, in the order names first appear, with the last value
// given for it (as JUCE's loader keeps it). False when some value was left out.
bool soundDocument (const juce::XmlElement& stored, juce::XmlElement& document)
{
    bool whole = true;
    juce::StringArray names;
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> values;
    for (const auto* entry : stored.getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = entry->getStringAttribute ("name");
        if (name.isEmpty())
            continue; // JUCE's loader passes it over too
        auto value = soundValue (*entry);
        if (value == nullptr)
        {
            whole = false;
            continue;
        }
        names.addIfNotAlreadyThere (name);
        values[name] = std::move (value);
    }
    for (const auto& name : names)
        document.addChildElement (values[name].release());
    return whole;
}

// Which notices of files kept aside the user has not been shown yet, process-wide.
juce::SpinLock noticeLock;
juce::StringArray pendingNotices;

void noteKeptAside (const juce::File& original)
{
    const juce::SpinLock::ScopedLockType hold (noticeLock);
    pendingNotices.addIfNotAlreadyThere (original.getFileName());
}

// Moves a file that cannot be read soundly out of the way, beside it under a name of its own:
// never deleted, never written over. False when it stays where it is.
bool keepAside (const juce::File& file)
{
    const auto aside = file.getSiblingFile (file.getFileName() + unreadableSuffix).getNonexistentSibling (true);
    if (! file.moveFileTo (aside))
        return false;
    noteKeptAside (file);
    return true;
}

// The file's bytes as the outside reader reads them; null when it is too large or refused.
std::unique_ptr<juce::XmlElement> readSettingsBytes (const juce::File& file, const trelka::XmlLimits& limits,
                                                     juce::MemoryBlock& bytes)
{
    if (file.getSize() > static_cast<juce::int64> (limits.maxBytes))
        return {};
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (limits.maxBytes) + 1);
    juce::String error;
    auto stored = readXml (bytes.getData(), bytes.getSize(), error, limits);
    if (stored == nullptr || ! stored->hasTagName ("PROPERTIES"))
        return {};
    return stored;
}

enum class Outcome
{
    asItIs,    // JUCE may read the file (or there is none)
    keptAside, // unreadable: moved aside, so JUCE starts from defaults
    unsaved    // `document` holds the values, but the file could not be made JUCE's text
};

// Makes sure JUCE's parser meets nothing in the file but its own writer's text, holding every
// value of the user's: a file that reads soundly is rewritten only into the same values in
// JUCE's form; anything else is kept aside whole.
Outcome leaveOnlyJuceText (const juce::File& file, juce::XmlElement& document)
{
    if (! file.existsAsFile())
        return Outcome::asItIs; // nothing JUCE could read

    juce::MemoryBlock bytes;
    const auto stored = readSettingsBytes (file, settingsLimits, bytes);
    if (stored == nullptr || ! soundDocument (*stored, document))
        return keepAside (file) ? Outcome::keptAside : Outcome::unsaved;

    const auto text = document.toString();
    if (bytes.matches (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return Outcome::asItIs;
    return document.writeTo (file) ? Outcome::asItIs : Outcome::unsaved;
}
} // namespace

bool keepAsideUnlessSound (const juce::File& file, const trelka::XmlLimits& limits)
{
    if (! file.existsAsFile())
        return true;
    juce::MemoryBlock bytes;
    juce::XmlElement document ("PROPERTIES");
    if (const auto stored = readSettingsBytes (file, limits, bytes); stored != nullptr && soundDocument (*stored, document))
        return true;
    return keepAside (file);
}

juce::String takeSettingsNotice()
{
    juce::StringArray names;
    {
        const juce::SpinLock::ScopedLockType hold (noticeLock);
        std::swap (names, pendingNotices);
    }
    if (names.isEmpty())
        return {};
    return "Unreadable " + (names.size() == 1 ? names[0] : juce::String ("settings files")) + " kept aside: defaults used";
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    const auto options = settingsOptions();
    // By explicit path: on Linux JUCE would otherwise put the file in ~/<folderName>, outside
    // the data folder where the plug-in cache lives.
    const auto file = getDataFolder().getChildFile (options.applicationName + options.filenameSuffix);

    juce::XmlElement document ("PROPERTIES");
    if (leaveOnlyJuceText (file, document) != Outcome::unsaved)
        return std::make_unique<juce::PropertiesFile> (file, options);

    // A set without a file, filled as JUCE would have filled it from the document.
    auto unsaved = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    for (const auto* value : document.getChildIterator())
    {
        const auto* element = value->getFirstChildElement();
        unsaved->setValue (value->getStringAttribute ("name"),
                           element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                              : value->getStringAttribute ("val"));
    }
    unsaved->setNeedsToBeSaved (false);
    return unsaved;
}
} // namespace trelka::plugin
