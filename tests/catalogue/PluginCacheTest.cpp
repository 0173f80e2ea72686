/*
 * Checks how the catalogue's records are stored as XML and recovered from it. Records go from a
 * CacheMap through cacheDocument to an XML document, through writeCache to disk, and through
 * readCache back to a map keyed by bundle path. The helpers build records in memory for the
 * writing tests, while the reading test feeds hand-written text to readCache by way of the
 * fixture. Each test gets a fixture of its own, so no cache text passes from one to another.
 */
#include "catalogue/PluginCache.h"
#include "tests/JucePrinters.h"
#include "tests/ScratchFolder.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace trelka::plugin;

// The format and bundlePath matter beyond filling fields: on reading, a plug-in whose format is
// not VST3 or whose file is not its bundle's path is dropped.
juce::PluginDescription typeOf (const juce::String& bundlePath, const juce::String& name, int uid)
{
    juce::PluginDescription d;
    d.pluginFormatName = "VST3";
    d.name = name;
    d.manufacturerName = "Maker";
    d.category = "Fx";
    d.version = "1.0";
    d.fileOrIdentifier = bundlePath;
    d.uniqueId = uid;
    return d;
}

// Needs at least one name, since the entry takes its own name from the first description. Ids
// count up from 1, so { "Alpha", "Alpha Mono" } gives ids 1 and 2 and an entry named "Alpha".
CacheRecord scannedRecord (const juce::String& path, std::initializer_list<const char*> names)
{
    CacheRecord record { "10/20", {} };
    record.entry.bundle = juce::File (path);
    record.entry.state = CatalogueEntry::scanned;
    int uid = 1;
    for (const auto* name : names)
        record.entry.descriptions.push_back (typeOf (path, name, uid++));
    // front() on an empty vector is undefined behaviour, hence the need for a name.
    record.entry.name = record.entry.descriptions.front().name;
    record.entry.vendor = "Maker";
    return record;
}

// The name comes from the path, so "/v/Z.vst3" gives "Z". The problem has to hold text for the
// record to survive a round trip, because a failed bundle without one is not read back.
CacheRecord failedRecord (const juce::String& path, const juce::String& problem)
{
    CacheRecord record { "0/0", {} };
    record.entry.bundle = juce::File (path);
    record.entry.state = CatalogueEntry::failed;
    record.entry.name = record.entry.bundle.getFileNameWithoutExtension();
    record.entry.problem = problem;
    return record;
}

class PluginCache : public ::testing::Test
{
protected:
    trelka::test::ScratchFolder scratch { "trelka-plugin-cache" };
    // Built from scratch, so it must stay declared after it: members are initialised in order of
    // declaration.
    juce::File file = scratch / "Plugin Cache.xml";

    // Replaces the whole file, so successive calls in one test do not mix their texts. The write
    // is checked with EXPECT_TRUE because ASSERT_TRUE returns without a value and cannot be used
    // in a function that returns one.
    CacheMap readText (const juce::String& text)
    {
        EXPECT_TRUE (file.replaceWithText (text));
        return readCache (file);
    }
};

TEST_F (PluginCache, LivesInTheDataFolder)
{
    // Has to exist before cacheFile() is called and last through the comparison, as the expected
    // path lies beneath it.
    const trelka::test::TemporaryHome home;
    EXPECT_EQ (cacheFile(), home.get().getChildFile (".config/Corvane Audio/Trelka/Plugin Cache.xml"));
}

TEST_F (PluginCache, WrittenInPathOrderAndReadBackWhole)
{
    // The records go in as a, Z, A, so the order found in the document cannot be that of
    // insertion. Two paths differ only in case and must stay separate keys.
    CacheMap cache;
    // Upper case sorts before lower case by code point: Z (90) before a (97).
    for (const auto& record : { scannedRecord ("/v/a.vst3", { "Alpha", "Alpha Mono" }),
                                failedRecord ("/v/Z.vst3", "crashes when it opens (code 3)"),
                                scannedRecord ("/v/A.vst3", { "Upper" }) })
        cache[record.entry.bundle.getFullPathName()] = record;

    const auto document = cacheDocument (cache);
    EXPECT_EQ (document->getTagName(), "PLUGINCACHE");
    EXPECT_EQ (document->getStringAttribute ("version"), "1");

    juce::StringArray paths;
    for (const auto* bundle : document->getChildIterator())
        paths.add (bundle->getStringAttribute ("path"));
    EXPECT_EQ (paths, (juce::StringArray { "/v/A.vst3", "/v/Z.vst3", "/v/a.vst3" }));

    const auto* failed = document->getChildByAttribute ("path", "/v/Z.vst3");
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (failed->getNumChildElements(), 0);
    // Compared by index, so the order of the attributes counts as well as their presence. The
    // vendor is expected at index 4 although failedRecord sets none.
    const juce::StringArray failedAttributes { "path", "fingerprint", "state", "name", "vendor", "problem" };
    for (int i = 0; i < failedAttributes.size(); ++i)
        EXPECT_EQ (failed->getAttributeName (i), failedAttributes[i]);
    EXPECT_EQ (failed->getStringAttribute ("state"), "failed");

    const auto* scanned = document->getChildByAttribute ("path", "/v/a.vst3");
    ASSERT_NE (scanned, nullptr);
    // The six attributes of a failed bundle less the problem, which is left out altogether and not
    // written as empty text.
    EXPECT_EQ (scanned->getNumAttributes(), 5);
    EXPECT_FALSE (scanned->hasAttribute ("problem"));
    EXPECT_EQ (scanned->getStringAttribute ("state"), "scanned");
    EXPECT_EQ (scanned->getNumChildElements(), 2);

    ASSERT_TRUE (writeCache (*document, file));
    const auto read = readCache (file);
    // Equal sizes, together with every key of cache being found below, mean that nothing was lost
    // and nothing added.
    ASSERT_EQ (read.size(), cache.size());
    for (const auto& [path, record] : cache)
    {
        SCOPED_TRACE (path);
        ASSERT_EQ (read.count (path), 1u);
        const auto& back = read.at (path);
        EXPECT_EQ (back.fingerprint, record.fingerprint);
        EXPECT_EQ (back.entry.bundle, record.entry.bundle);
        EXPECT_EQ (back.entry.name, record.entry.name);
        EXPECT_EQ (back.entry.vendor, record.entry.vendor);
        EXPECT_EQ (back.entry.state, record.entry.state);
        EXPECT_EQ (back.entry.problem, record.entry.problem);
        // Stops here on a mismatch, since the loop indexes both vectors. isDuplicateOf compares
        // the file and the ids, so ids 1 and 2 tell the two types of "/v/a.vst3" apart and their
        // order is checked too.
        ASSERT_EQ (back.entry.descriptions.size(), record.entry.descriptions.size());
        for (size_t i = 0; i < back.entry.descriptions.size(); ++i)
            EXPECT_TRUE (back.entry.descriptions[i].isDuplicateOf (record.entry.descriptions[i]));
    }
}

TEST_F (PluginCache, ReplacesTheFileThroughARenameAndMakesItsFolder)
{
    // Neither parent folder exists yet, so the first writeCache has to create them.
    const auto target = scratch / "Corvane Audio/Trelka/Plugin Cache.xml";
    CacheMap cache;
    cache["/v/a.vst3"] = failedRecord ("/v/a.vst3", "holds no plug-in this host can open");
    ASSERT_TRUE (writeCache (*cacheDocument (cache), target));
    const auto first = target.loadFileAsString();

    // A second name for the first file: written in place, it would change too.
    const auto keep = scratch / "kept.xml";
    // A hard link shares the file's contents, not its name. A rename over the target leaves the
    // link on the old contents. It is made in the scratch folder itself, outside the target's
    // folder, so it does not add to the count at the end.
    ASSERT_EQ (link (target.getFullPathName().toRawUTF8(), keep.getFullPathName().toRawUTF8()), 0);

    cache["/v/b.vst3"] = failedRecord ("/v/b.vst3", "holds no plug-in this host can open");
    ASSERT_TRUE (writeCache (*cacheDocument (cache), target));
    EXPECT_EQ (keep.loadFileAsString(), first);
    EXPECT_NE (target.loadFileAsString(), first);
    EXPECT_EQ (readCache (target).size(), 2u);
    // Only the cache itself may remain: a temporary file left beside it would make this 2.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PluginCache, CorruptOrForeignFilesReadAsThePartsTheyCanBe)
{
    // Several cases are derived from this text by cutting it or renaming its root, so a change
    // here changes them too.
    const juce::String good = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<PLUGINCACHE version="1">
  <BUNDLE path="/v/One.vst3" fingerprint="1/1" state="scanned" name="One" vendor="V">
    <PLUGIN name="One" format="VST3" manufacturer="V" file="/v/One.vst3" uniqueId="1"/>
  </BUNDLE>
  <BUNDLE path="/v/Two.vst3" fingerprint="2/2" state="failed" name="Two" vendor="" problem="crashes when it opens (code 3)"/>
</PLUGINCACHE>
)xml";

    std::string nesting = "<PLUGINCACHE>";
    // 10485760 / 3 gives 3495253 tags of three bytes each, none of them closed, which makes a
    // parser that recurses per level use a stack frame for each.
    for (int i = 0; i < 10 * 1024 * 1024 / 3; ++i)
        nesting += "<B>";

    // The arguments are pasted in unescaped, so they must already be valid XML. Text in extra
    // lands inside the start tag, as attributes; children go between the tags.
    const auto bundle = [] (const juce::String& path, const juce::String& state, const juce::String& name,
                            const juce::String& children = {}, const juce::String& extra = {})
    {
        return "<BUNDLE path=\"" + path + "\" fingerprint=\"1/1\" state=\"" + state + "\" name=\"" + name + "\" " + extra + ">"
               + children + "</BUNDLE>";
    };
    const auto plugin = [] (const juce::String& file, const juce::String& format = "VST3")
    { return "<PLUGIN name=\"P\" format=\"" + format + "\" file=\"" + file + "\" uniqueId=\"1\"/>"; };

    const struct
    {
        const char* label;
        juce::String text;
        // Listed in path order, as the map yields them; an empty list means that nothing may be
        // read. The truncated text still holds all of One, yet expects no records, because a
        // document that does not parse is given up whole. The root's name matches in any case, but
        // a state does not: "FAILED" is dropped.
        std::vector<std::pair<const char*, const char*>> records; // path and name
    } cases[] = {
        { "whole", good, { { "/v/One.vst3", "One" }, { "/v/Two.vst3", "Two" } } },
        { "truncated", good.substring (0, good.indexOf ("<BUNDLE path=\"/v/Two")) + "<BUNDLE path=\"/v/Tw", {} },
        { "not XML", "Plugin cache, version 1\n/v/One.vst3 scanned\n", {} },
        { "wrong root", good.replace ("PLUGINCACHE", "PLUGINS"), {} },
        { "root in another case", good.replace ("PLUGINCACHE", "PluginCache"), { { "/v/One.vst3", "One" }, { "/v/Two.vst3", "Two" } } },
        { "ten megabytes of nesting", nesting, {} },
        { "duplicate paths: the later one wins",
          "<PLUGINCACHE>" + bundle ("/v/A.vst3", "failed", "First", {}, "problem=\"p\"")
              + bundle ("/v/A.vst3", "scanned", "Second", plugin ("/v/A.vst3")) + "</PLUGINCACHE>",
          { { "/v/A.vst3", "Second" } } },
        { "states other than scanned and failed",
          "<PLUGINCACHE>" + bundle ("/v/A.vst3", "Scanned", "A", plugin ("/v/A.vst3"))
              + bundle ("/v/B.vst3", "listed", "B") + bundle ("/v/C.vst3", "FAILED", "C", {}, "problem=\"p\"")
              + bundle ("/v/D.vst3", "", "D") + "</PLUGINCACHE>",
          {} },
        { "plug-ins of another format or bundle are dropped, and a bundle left with none",
          "<PLUGINCACHE>" + bundle ("/v/A.vst3", "scanned", "A", plugin ("/v/A.vst3") + plugin ("/v/B.vst3") + plugin ("/v/A.vst3", "VST"))
              + bundle ("/v/B.vst3", "scanned", "B", plugin ("/v/A.vst3") + plugin ("/v/B.vst3", "AudioUnit"))
              + bundle ("/v/C.vst3", "scanned", "C") + "</PLUGINCACHE>",
          { { "/v/A.vst3", "A" } } },
        { "a failed bundle without its problem, a bundle without a path",
          "<PLUGINCACHE>" + bundle ("/v/A.vst3", "failed", "A") + bundle ("", "failed", "B", {}, "problem=\"p\"")
              + bundle ("relative.vst3", "failed", "C", {}, "problem=\"p\"") + "</PLUGINCACHE>",
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto cache = readText (c.text);
        // Flattened to pairs so that one comparison covers the paths, the names and the number of
        // records.
        std::vector<std::pair<juce::String, juce::String>> read;
        for (const auto& [path, record] : cache)
            read.emplace_back (path, record.entry.name);
        // Converted to juce::String so that text is compared; pairs of const char* would compare
        // addresses.
        std::vector<std::pair<juce::String, juce::String>> expected;
        for (const auto& [path, name] : c.records)
            expected.emplace_back (path, name);
        EXPECT_EQ (read, expected);
    }

    // What the surviving records hold.
    const auto cache = readText (good);
    const auto& two = cache.at ("/v/Two.vst3");
    EXPECT_EQ (two.fingerprint, "2/2");
    EXPECT_EQ (two.entry.problem, "crashes when it opens (code 3)");
    EXPECT_TRUE (two.entry.descriptions.empty());
    const auto& one = cache.at ("/v/One.vst3");
    // Guards the index below, which would be out of range on an empty vector.
    ASSERT_EQ (one.entry.descriptions.size(), 1u);
    EXPECT_EQ (one.entry.descriptions[0].name, "One");

    // A record without a fingerprint is kept, and matches no bundle's fingerprint text.
    const auto unmarked = readText ("<PLUGINCACHE><BUNDLE path=\"/v/A.vst3\" state=\"failed\" problem=\"p\"/></PLUGINCACHE>");
    // begin() of an empty map must not be dereferenced, so the size is asserted first. The record
    // has no name or vendor either: path, state and problem are enough for a failed one.
    ASSERT_EQ (unmarked.size(), 1u);
    EXPECT_EQ (unmarked.begin()->second.fingerprint, "");
}
} // namespace
