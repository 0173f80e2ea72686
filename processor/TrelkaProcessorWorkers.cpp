// The processor's verbs and views for its slots and measurement workers, as the editor uses them.

#include "processor/TrelkaProcessor.h"

#include "platform/ThreadContract.h"

namespace trelka::plugin
{
namespace
{
// Clamps instead of failing: -1 gives slot 0 and 7 gives slot 1, so the lookups below stay within
// the two entries.
size_t slotIndex (int index)
{
    return static_cast<size_t> (juce::jlimit (0, 1, index));
}
} // namespace

// Only remembers the values; getStateInformation writes them into the UI element.
void TrelkaProcessor::setEditorGeometry (int sizeIndex, float scale)
{
    editorSizeIndex = sizeIndex;
    editorScale = scale;
}

// The reference follows the slot, not the plug-in in it: a later load changes what it shows.
const HostedSlot& TrelkaProcessor::getSlot (int index) const
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    return *slots[slotIndex (index)];
}

juce::String TrelkaProcessor::takeSlotNotice (int index)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    return slots[slotIndex (index)]->takeNotice();
}

void TrelkaProcessor::showSlotEditor (int index, bool show)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    slots[slotIndex (index)]->showEditor (show);
}

const Twin& TrelkaProcessor::getTwin (int index) const
{
    return *twins[slotIndex (index)];
}

// Also empty while twins are switched off or the slot is empty, so an empty text does not prove
// that a twin is running.
juce::String TrelkaProcessor::getTwinError (int index) const
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    return twinErrors[slotIndex (index)];
}

void TrelkaProcessor::requestLongSweep (int index)
{
    twins[slotIndex (index)]->requestLongSweep();
}

// Hands out the processor's own list, not a copy: what the caller adds or removes changes it in
// place.
std::vector<std::shared_ptr<const Twin::Result>>& TrelkaProcessor::getHeldResults()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    return heldResults;
}

bool TrelkaProcessor::startInspection (int mode, juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    // Mode 2 is given no slot; the other modes get the first one, whatever the second holds.
    return inspector.start (mode, mode == 2 ? nullptr : slots[0].get(), formatManager, getSampleRateOrDefault(),
                            getBlockSizeOrDefault(), error);
}

bool TrelkaProcessor::startReport (const juce::File& folder, juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    // The second slot goes along only when loaded, otherwise null takes its place. The program
    // audio is a shared record: publishing another file replaces the processor's pointer and
    // leaves this record alone.
    return reporter.start (slots[0].get(), slots[1]->isLoaded() ? slots[1].get() : nullptr, formatManager,
                           getSampleRateOrDefault(), getBlockSizeOrDefault(), getProgramAudio(), folder, error);
}

void TrelkaProcessor::setLiveAnalysisShown (bool shown)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    liveAnalyser.active = shown;
}

void TrelkaProcessor::resetLiveAnalysis()
{
    // Only raises a flag; the reset itself is not done in this call.
    liveAnalyser.resetRequested = true;
}

// The engine's result and error text are passed on as they are, here and in the three calls below.
bool TrelkaProcessor::playProbe (juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    return probeEngine.play (error);
}

bool TrelkaProcessor::listenForProbe (juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    return probeEngine.listen (error);
}

bool TrelkaProcessor::analyseProbeFile (const juce::File& file, juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    return probeEngine.analyseFile (file, error);
}

bool TrelkaProcessor::saveProbeSequence (const juce::File& file, juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    return probeEngine.saveSequence (file, error);
}
} // namespace trelka::plugin
