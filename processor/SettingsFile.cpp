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

// A stored value in the form JUCE's PropertiesFile writes it: a "val" attribute for text, the
// element itself for a value that is XML. Empty for anything JUCE must not be handed.
std::unique_ptr<juce::XmlElement> soundValue (const juce::XmlElement& stored)
{
    auto value = std::make_unique<juce::XmlElement> ("VALUE");
    value->setAttribute ("name", stored.getStringAttribute ("name"));

    if (stored.getNumChildElements() == 0)
    {
        const auto text = stored.getStringAttribute ("val");
        // JUCE's saver takes any value that its own parser accepts for XML.
        if (! text.containsChar ('<'))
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

// The settings document as JUCE's PropertiesFile would write the sound values of `stored`: one
// "VALUE" per name, in the order names first appear, with the last value given for it.
juce::XmlElement soundDocument (const juce::XmlElement* stored)
{
    juce::XmlElement document ("PROPERTIES");
    if (stored == nullptr || ! stored->hasTagName ("PROPERTIES"))
        return document;

    juce::StringArray names;
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> values;
    for (const auto* entry : stored->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = entry->getStringAttribute ("name");
        auto value = soundValue (*entry);
        if (name.isEmpty() || value == nullptr)
            continue;
        names.addIfNotAlreadyThere (name);
        values[name] = std::move (value);
    }
    for (const auto& name : names)
        document.addChildElement (values[name].release());
    return document;
}

// Makes sure JUCE's parser meets nothing in the file but its own writer's text. False when the
// file needed replacing and could not be replaced; `document` then holds the sound values.
bool leaveOnlyJuceText (const juce::File& file, juce::XmlElement& document)
{
    if (! file.existsAsFile())
        return true; // nothing JUCE could read

    std::unique_ptr<juce::XmlElement> stored;
    juce::MemoryBlock bytes;
    if (file.getSize() <= static_cast<juce::int64> (settingsLimits.maxBytes))
    {
        juce::FileInputStream stream (file);
        if (! stream.openedOk())
            return true; // nor can JUCE read it
        stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (settingsLimits.maxBytes) + 1);
        juce::String error;
        stored = readXml (bytes.getData(), bytes.getSize(), error, settingsLimits);
    }

    document = soundDocument (stored.get());
    const auto text = document.toString();
    const auto* expected = text.toRawUTF8();
    if (bytes.matches (expected, text.getNumBytesAsUTF8()))
        return true;
    return document.writeTo (file);
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    const auto options = settingsOptions();
    // By explicit path: on Linux JUCE would otherwise put the file in ~/<folderName>, outside
    // the data folder where the plug-in cache lives.
    const auto file = getDataFolder().getChildFile (options.applicationName + options.filenameSuffix);

    juce::XmlElement document ("PROPERTIES");
    if (leaveOnlyJuceText (file, document))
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
