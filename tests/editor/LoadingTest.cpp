// Plug-ins reach the slots from a chosen file or bundle and from the browser's rows; the
// choosers start where the user's files are.

#include "platform/Vst3Bundles.h"
#include "tests/ScratchFolder.h"
#include "tests/editor/EditorBench.h"
#include "tests/editor/FilePlugins.h"
#include "editor/Choosers.h"
#include "editor/PluginFileTypes.h"

#include <functional>

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::test::FilesFormat;

class Loading : public EditorBench
{
protected:
    // Added before any test body runs, so the processor can already open the made-up files. JUCE's
    // format manager takes ownership of the format, hence the bare new.
    Loading() { processor->getFormatManager().addFormat (new FilesFormat()); }

    juce::String slotName (int slot) const { return processor->getSlot (static_cast<size_t> (slot)).getName(); }

    trelka::test::ScratchFolder scratch { "trelka-loading" };
};

TEST_F (Loading, AFileLoadsItsFirstEffectElseItsFirstInstrument)
{
    openEditor();
    auto& v = view();
    struct Case
    {
        const char* file;
        int slot;
        const char* loaded;
        const char* key;
    };
    // The file name lists what the file holds. In the first case SynthKeys comes first but is an
    // instrument, so Echo, the first effect, is loaded; Synth1+Synth2 has no effect, so its first
    // instrument is taken.
    const Case cases[] = {
        { "SynthKeys+Echo+Chorus.files", 0, "Echo", "A  ECHO" },
        { "Synth1+Synth2.files", 0, "Synth1", "A  SYNTH1" },
        { "Flanger.files", 1, "Flanger", "B  FLANGER" },
        { "SynthBass+Delay.files", 1, "Delay", "B  DELAY" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // Text put there on purpose: an empty line afterwards shows that a successful load clears
        // it.
        v.parts().statusLine = "left over";
        v.loadPluginFile (c.slot, scratch / c.file);
        EXPECT_EQ (slotName (c.slot), c.loaded);
        EXPECT_EQ ((c.slot == 0 ? v.parts().slotKeyA : v.parts().slotKeyB).getText(), c.key);
        EXPECT_TRUE (v.parts().statusLine.isEmpty());
    }
}

TEST_F (Loading, AFileWithoutAPlugInLeavesBothSlotsAsTheyWere)
{
    load (0, "gain:-6");
    openEditor();
    auto& v = view();
    const auto nothing = scratch / "Nothing.vst3";
    // The folder exists and has the outline of a bundle but no plug-in in it, so the load fails at
    // the search and not because the path is missing.
    ASSERT_TRUE (nothing.getChildFile ("Contents").createDirectory());
    // Kept as a pointer, so the check below shows that slot A still holds the very same instance
    // and was not loaded anew.
    const auto* instanceA = processor->getSlot (0).getInstance();

    v.loadPluginFile (1, nothing);
    EXPECT_EQ (v.parts().statusLine, "No plug-in found in Nothing.vst3");
    EXPECT_EQ (processor->getSlot (0).getInstance(), instanceA);
    EXPECT_EQ (processor->getSlot (1).getInstance(), nullptr);
    EXPECT_EQ (v.parts().slotKeyB.getText(), "B  LOAD A REFERENCE");
}

TEST_F (Loading, TheProjectsGainBundleLoadsThroughItsFile)
{
    openEditor();
    auto& v = view();
    v.loadPluginFile (0, juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile ("TrelkaTestGain.vst3"));
    // Stops here if the load failed, because the lines below describe a loaded plug-in; the status
    // line is printed as the reason.
    ASSERT_NE (processor->getSlot (0).getInstance(), nullptr) << v.parts().statusLine;
    EXPECT_EQ (processor->getSlot (0).getDescription().pluginFormatName, "VST3");
    // Only the end is compared, since the folder before it depends on the build.
    EXPECT_TRUE (processor->getSlot (0).getDescription().fileOrIdentifier.endsWith ("TrelkaTestGain.vst3"));
    EXPECT_FALSE (slotName (0).isEmpty());
    // The name is the plug-in's own, so the expected key text is made from it instead of being
    // written out.
    EXPECT_EQ (v.parts().slotKeyA.getText(), "A  " + slotName (0).toUpperCase());
    EXPECT_TRUE (v.parts().statusLine.isEmpty());
}

TEST_F (Loading, TheBrowsersRowsReachTheSlots)
{
    openEditor();
    auto& v = view();

    PluginBrowser::Row reference;
    reference.name = "Reference Gain";
    reference.description = trelka::test::reference ("gain:0");
    // Calls the browser's callback directly, as a row would, so the path from browser to view to
    // slot is tested without any mouse events.
    v.parts().browser.onLoad (1, reference);
    EXPECT_EQ (slotName (1), "Reference Gain");
    EXPECT_EQ (v.parts().slotKeyB.getText(), "B  REFERENCE GAIN");

    // A bundle the catalogue has not described is loaded as a file.
    PluginBrowser::Row bundle;
    // This row has a file and no description, so the choice is left to the file loading path: the
    // effect Phaser wins over the instrument SynthPad.
    bundle.loadAsFile = true;
    bundle.file = scratch / "SynthPad+Phaser.files";
    v.parts().browser.onLoad (0, bundle);
    EXPECT_EQ (slotName (0), "Phaser");

    // A plug-in that cannot be opened: the processor's reason, the slot as it was.
    PluginBrowser::Row broken;
    broken.description = trelka::test::reference ("nonsense:1");
    v.parts().browser.onLoad (0, broken);
    EXPECT_FALSE (v.parts().statusLine.isEmpty());
    // The text must be the outcome, not a progress message left standing after the failure.
    EXPECT_FALSE (v.parts().statusLine.startsWith ("Loading"));
    EXPECT_EQ (slotName (0), "Phaser");

    // Unloading shows at once, before the timer's next tick (no message is pumped here).
    v.parts().browser.onUnload (0);
    EXPECT_EQ (processor->getSlot (0).getInstance(), nullptr);
    EXPECT_EQ (v.parts().slotKeyA.getText(), "A  LOAD A PLUG-IN");
    // Unloading A leaves B's plug-in and text alone.
    EXPECT_EQ (v.parts().slotKeyB.getText(), "B  REFERENCE GAIN");
}

// A reference whose spec asks for more than its range allows runs clamped, and the status block
// says so, and at what, from the moment it is loaded.
TEST_F (Loading, AReferenceClampedByItsRangeSaysWhatItRunsAt)
{
    openEditor();
    auto& v = view();
    PluginBrowser::Row quiet;
    quiet.name = "Reference Gain";
    // The spec asks for -120 dB and the range ends at -60, so the status block names both figures.
    quiet.description = trelka::test::reference ("gain:-120");
    v.parts().browser.onLoad (0, quiet);
    EXPECT_TRUE (v.statusLines().contains ("A: GAIN -120 DB IS OUT OF RANGE: CLAMPED TO -60 DB"))
        << v.statusLines().joinIntoString (" | ");

    PluginBrowser::Row plain;
    // Loaded into the same slot and within the range: the warning must go with the reference that
    // caused it.
    plain.description = trelka::test::reference ("gain:-6");
    v.parts().browser.onLoad (0, plain);
    EXPECT_FALSE (v.statusLines().joinIntoString (" | ").contains ("OUT OF RANGE"));
}

TEST (Choosers, WhatEachChooserAsks)
{
    // Comes before the special folders are looked up, so the expected paths and the choosers' own
    // are worked out under the same home.
    trelka::test::TemporaryHome home;
    const auto song = home.get().getChildFile ("takes/song.flac");
    // JUCE counts months from 0, so the 2 here appears as 03 in the file names below.
    const auto when = juce::Time (2024, 2, 9, 7, 5, 3, 0, true); // 9 March 2024, 07:05:03 local
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    struct Case
    {
        ChooserSpec spec;
        const char* title;
        juce::File start;
        const char* patterns;
        bool native;
        int flags;
    };
    // Must come before the table, since the choosers run while it is being filled, and
    // audioChooser only starts in a folder that exists. The song itself is not needed and is never
    // created.
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    const Case cases[] = {
        { audioChooser (song), "Choose an audio file", song.getParentDirectory(),
          "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", false, 1 + 4 },
        { pluginChooser(), "Choose a VST3 plug-in", trelka::vst3ChooserFolder(), "*.vst3", false, 1 + 4 + 8 },
        { chartChooser (when), "Save the chart", documents.getChildFile ("Corvane Trelka/Trelka 2024-03-09 07-05-03.png"),
          "*.png", true, 2 + 128 },
        { curvesChooser (when), "Save the curves", documents.getChildFile ("Corvane Trelka/Trelka 2024-03-09 07-05-03.csv"),
          "*.csv", true, 2 + 128 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        EXPECT_EQ (c.spec.title, c.title);
        // For the two save choosers the start is a full file name stamped with the time, for the
        // two open choosers a folder.
        EXPECT_EQ (c.spec.start, c.start);
        EXPECT_EQ (c.spec.patterns, c.patterns);
        EXPECT_EQ (c.spec.native, c.native);
        EXPECT_EQ (c.spec.flags, c.flags);
    }
}

// The audio chooser starts in a folder that exists, so JUCE's dialog opens there with an empty
// name box: a start that is no folder would stand in it as the file's name ("Music").
TEST (Choosers, TheAudioChooserStartsInAFolderThatExists)
{
    trelka::test::TemporaryHome home;
    // Only the path is worked out here; the folder is not there until the second case creates it.
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const auto takes = home.get().getChildFile ("takes");
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        juce::File programFile;
        juce::File start;
    };
    // The order matters, as each case builds on the folders left by those before it: the third
    // creates takes and the fourth removes it. By then the music folder exists as well, yet the
    // start is home, the parent of the lost folder, and not the music folder.
    const Case cases[] = {
        { "no music folder: home", [] {}, {}, home.get() },
        { "the music folder", [&] { music.createDirectory(); }, {}, music },
        { "a loaded file's folder", [&] { takes.createDirectory(); }, takes.getChildFile ("song.flac"), takes },
        { "a loaded file's folder since removed: the one above", [&] { takes.deleteRecursively(); },
          takes.getChildFile ("song.flac"), home.get() },
    };
    for (const auto& c : cases)
    {
        // Run here and not while the table is built, so each chooser sees the folders as they are
        // at its own turn.
        c.prepare();
        const auto spec = audioChooser (c.programFile);
        EXPECT_EQ (spec.start, c.start) << c.what;
        EXPECT_TRUE (spec.start.isDirectory()) << c.what;
    }
}

TEST (PluginFileTypes, TheFirstEffectElseTheFirstInstrument)
{
    auto types = [] (std::initializer_list<std::pair<const char*, bool>> list)
    {
        juce::OwnedArray<juce::PluginDescription> result;
        for (const auto& [name, instrument] : list)
        {
            // The array owns the description; the pointer is only used to fill it in.
            auto* description = result.add (new juce::PluginDescription());
            description->name = name;
            description->isInstrument = instrument;
        }
        return result;
    };
    struct Case
    {
        juce::OwnedArray<juce::PluginDescription> found;
        const char* chosen;
    };
    // Not const and walked by reference, because an OwnedArray can be moved but not copied. In the
    // first list echo is chosen over keys, which is an instrument, and over drive, which is an
    // effect but comes later.
    Case cases[] = {
        { types ({ { "keys", true }, { "echo", false }, { "drive", false } }), "echo" },
        { types ({ { "keys", true }, { "pad", true } }), "keys" },
        { types ({ { "echo", false } }), "echo" },
    };
    for (auto& c : cases)
    {
        const auto* chosen = pluginTypeToLoad (c.found);
        ASSERT_NE (chosen, nullptr);
        EXPECT_EQ (chosen->name, c.chosen);
    }
    // Nothing found gives a null pointer, which a caller has to check before using the result.
    EXPECT_EQ (pluginTypeToLoad (juce::OwnedArray<juce::PluginDescription>()), nullptr);
}
} // namespace
