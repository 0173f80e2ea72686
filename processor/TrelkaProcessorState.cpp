// The bench's saved state, and the slot work that hosts may ask for on any thread but that only
// the message thread carries out.

#include "processor/RecentPlugins.h"

#include "platform/ThreadContract.h"
#include "processor/SavedState.h"
#include "processor/TrelkaProcessor.h"

namespace trelka::plugin
{
namespace
{
// Told by the identifier alone: "builtin:x" counts, a file path does not. loadSlot keeps such
// entries out of the recent list.
bool isReference (const juce::PluginDescription& description)
{
    return description.fileOrIdentifier.startsWith ("builtin:");
}

// False also where no message manager exists yet, since this query does not create one.
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// The program file a restored state names; none for a missing or relative path.
juce::File programFileIn (const juce::XmlElement& root)
{
    if (auto* program = root.getChildByName ("PROGRAM"))
    {
        const auto path = program->getStringAttribute ("file");
        // Checked first because juce::File expects an absolute path and asserts in debug builds on
        // one such as "songs/a.wav".
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }
    return {};
}
} // namespace

void TrelkaProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement root ("TRELKA");
    root.setAttribute ("version", 1);

    if (auto xml = parameters.copyState().createXml())
        root.addChildElement (xml.release());
    if (auto xml = settingsHolder.settings.copyState().createXml())
        root.addChildElement (xml.release());

    for (int index = 0; index < 2; ++index)
    {
        juce::PluginDescription description;
        juce::MemoryBlock state;
        // An empty slot adds no element, so it is simply absent from the saved state.
        if (getSlotToSave (index, description, state))
            root.addChildElement (createSlotXml (index, description, state).release());
    }

    {
        const juce::ScopedLock hold (programLock);
        if (programFile != juce::File())
            root.createNewChildElement ("PROGRAM")->setAttribute ("file", programFile.getFullPathName());
    }

    auto* ui = root.createNewChildElement ("UI");
    ui->setAttribute ("size", editorSizeIndex.load());
    ui->setAttribute ("scale", static_cast<double> (editorScale.load()));

    copyXmlToBinary (root, destination);
}

// Picks what a save writes for one slot: a queued request first, else the slot's stored record.
// False means that there is nothing to write.
bool TrelkaProcessor::getSlotToSave (int index, juce::PluginDescription& description, juce::MemoryBlock& state)
{
    {
        const juce::ScopedLock hold (pendingLock);
        const auto& pending = pendingLoads[static_cast<size_t> (index)];
        if (pending.pending)
        {
            // A queued restore is saved as it asked, also when it asked for an empty slot: the
            // plug-in still in the slot is about to go.
            description = pending.description;
            state = pending.state;
            return description.fileOrIdentifier.isNotEmpty();
        }
    }

    auto& slot = *slots[static_cast<size_t> (index)];
    // Only the message thread asks the plug-in for its present state. A save from another thread
    // writes the record left by the last load or saveState, which may be older than the plug-in's
    // latest edits.
    if (onMessageThread() && slot.isLoaded())
        slot.saveState();
    return slot.getStoredState (description, state);
}

// Restores in two steps: parameters, editor geometry and the program's file name are set at once
// on the calling thread, while reading audio and changing slots is left to handleAsyncUpdate. Data
// that does not read as a TRELKA element changes nothing.
void TrelkaProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::String error;
    const auto root = readXmlFromBinary (data, sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0, error,
                                         savedStateLimits);
    if (root == nullptr || ! root->hasTagName ("TRELKA"))
        return;

    // A tree without a matching child in the data keeps its present values.
    for (auto* tree : { &parameters, &settingsHolder.settings })
        if (auto* child = root->getChildByName (tree->state.getType()))
            tree->replaceState (readParameterTree (*child, *tree));

    if (auto* ui = root->getChildByName ("UI"))
    {
        editorSizeIndex = readEditorSize (*ui);
        editorScale = readEditorScale (*ui);
    }

    {
        const auto file = programFileIn (*root);
        const juce::ScopedLock hold (programLock);
        // The same file is read again only when its audio is absent: restoring "a.wav" while its
        // audio is held changes nothing, restoring "b.wav" or no file drops the audio. The twins
        // keep theirs until the message thread gets to refreshProgram.
        if (file != programFile || (file != juce::File() && programAudio == nullptr))
        {
            programFile = file;
            programAudio.reset();
            programDirty = true;
        }
    }

    auto loads = readSlotLoads (*root);
    {
        const juce::ScopedLock hold (pendingLock);
        for (size_t index = 0; index < loads.size(); ++index)
        {
            // A fresh number for each request lets carryOutPendingLoad tell whether the entry it
            // finishes is still the one it started.
            loads[index].generation = ++lastLoadGeneration;
            pendingLoads[index] = std::move (loads[index]);
        }
    }

    if (onMessageThread())
    {
        // Here the work is done before returning; cancelling first spares a second run for an
        // update queued earlier.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

// The order counts: a finished read is published before refreshProgram compares its sample rate
// with the present one, and the slots are prepared before queued loads replace their plug-ins.
void TrelkaProcessor::handleAsyncUpdate()
{
    collectProgram();
    refreshProgram();
    if (preparePending && prepared)
        prepareSlots();
    for (int index = 0; index < 2; ++index)
        carryOutPendingLoad (index);
}

void TrelkaProcessor::carryOutPendingLoad (int index)
{
    PendingSlotLoad load;
    {
        // Copied, not taken: until the load is done, a save on another thread still writes
        // the request rather than what the slot held before.
        const juce::ScopedLock hold (pendingLock);
        load = pendingLoads[static_cast<size_t> (index)];
    }
    if (! load.pending)
        return;

    if (load.description.fileOrIdentifier.isNotEmpty())
    {
        juce::String error;
        loadSlot (index, load.description, load.state, error, keepAsMissing);
    }
    else
    {
        unloadSlot (index);
    }

    const juce::ScopedLock hold (pendingLock);
    auto& pending = pendingLoads[static_cast<size_t> (index)];
    // If request 5 was being loaded while another thread queued request 7, the numbers differ and
    // 7 stays for the update its arrival triggered; clearing it here would lose that restore.
    if (pending.generation == load.generation)
        pending = {};
}

// An index out of range is clamped, so 5 means slot 1. Without keepAsMissing a failed load leaves
// the former plug-in in place, and openTwin at the end gives it a twin again.
bool TrelkaProcessor::loadSlot (int index, const juce::PluginDescription& description,
                                const juce::MemoryBlock& state, juce::String& error, int mode)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    index = juce::jlimit (0, 1, index);
    auto& slot = *slots[static_cast<size_t> (index)];
    // The twin follows the slot's instance, which the load replaces: it lets go first.
    twins[static_cast<size_t> (index)]->close();

    const auto ok = slot.load (formatManager, description, state, getSampleRateOrDefault(),
                               getBlockSizeOrDefault(), prepared, error);
    if (ok && ! isReference (description))
        addRecentPlugin (slot.getDescription());
    if (! ok && mode == keepAsMissing)
    {
        // unload wipes the stored record, so setMissing has to follow it. The description and
        // state then still go into the next save although no plug-in is running.
        slot.unload();
        slot.setMissing (description, state, error);
    }

    updateLatency();
    openTwin (index);
    return ok;
}

void TrelkaProcessor::unloadSlot (int index)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    index = juce::jlimit (0, 1, index);
    twins[static_cast<size_t> (index)]->close();
    slots[static_cast<size_t> (index)]->unload();
    twinErrors[static_cast<size_t> (index)].clear(); // of a plug-in no longer there
    updateLatency();
}

void TrelkaProcessor::openTwins()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    // The flag stays on, so that later loads open their twins as well.
    twinsEnabled = true;
    for (int index = 0; index < 2; ++index)
        openTwin (index);
}

void TrelkaProcessor::closeTwins()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    twinsEnabled = false;
    for (auto& twin : twins)
        twin->close();
}

// Starts from a closed twin and an empty error, so it can be repeated after each change of slot.
// With twins switched off or the slot empty it stops there.
void TrelkaProcessor::openTwin (int index)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    auto& twin = *twins[static_cast<size_t> (index)];
    auto& error = twinErrors[static_cast<size_t> (index)];
    twin.close();
    error.clear();

    auto& slot = *slots[static_cast<size_t> (index)];
    if (! twinsEnabled || ! slot.isLoaded())
        return;
    // A twin that hung is not opened again for the same slot serial; its text is put back because
    // the error was cleared above.
    if (slot.getSerial() == twinHungFor[static_cast<size_t> (index)])
    {
        error = twinHungText;
        return;
    }

    // open may fail without giving a reason; the caller should still find one.
    if (! twin.open (slot, formatManager, getSampleRateOrDefault(), getBlockSizeOrDefault(), error) && error.isEmpty())
        error = "the plug-in refused a second instance";
}

void TrelkaProcessor::twinHung (int index)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    // Remembering the serial, not just a flag for the slot, lets a plug-in with another serial get
    // a twin again.
    twinHungFor[static_cast<size_t> (index)] = slots[static_cast<size_t> (index)]->getSerial();
    twinErrors[static_cast<size_t> (index)] = twinHungText;
    ++layoutCounter; // the view shows it at its next tick
}
} // namespace trelka::plugin
