/*
 * Fills the processor's slots, starts its reporter and turns the message loop while the report
 * thread works. A test loads slot 0, calls start, then waits with waitForReport, which rests on
 * pumpUntil. Each turn of that loop samples the reporter's status, so a text that comes and goes
 * between two turns can be missed.
 */
#include "ReportBench.h"
#include "tests/TestAccess.h"
#include "tests/TestPluginBundle.h"

#include "references/ReferenceSpec.h"

#include <gtest/gtest.h>

#include <chrono>

using trelka::plugin::TestAccess;

namespace trelka::test
{
namespace
{
bool describe (const juce::String& plugin, juce::PluginDescription& description)
{
    if (plugin.startsWith ("builtin:"))
        return trelka::describeReference (plugin, description);

    // Only the part after the prefix is looked up: "vst3:TrelkaTestHang" asks for
    // "TrelkaTestHang".
    const auto found = testPluginDescription (plugin.fromFirstOccurrenceOf ("vst3:", false, false));
    if (! found)
        return false;
    description = *found;
    return true;
}
} // namespace

ReportBench::ReportBench()
    : processor (std::make_unique<plugin::TrelkaProcessor>())
{
}

bool ReportBench::load (int slot, const juce::String& plugin, const juce::String& name)
{
    juce::PluginDescription description;
    juce::String error;
    auto& target = TestAccess::slot (*processor, slot);
    // A plug-in that cannot be described stops here, before the slot's load is called, and leaves
    // the error text empty.
    const auto loaded = describe (plugin, description)
                        && target.load (processor->getFormatManager(), description, {}, 48000.0, 512, true, error);
    EXPECT_TRUE (loaded) << plugin << ": " << error;
    if (loaded && name.isNotEmpty())
        TestAccess::description (target).name = name; // as a plug-in of that name describes itself
    return loaded;
}

bool ReportBench::start (juce::String& error, std::shared_ptr<const plugin::ProgramAudio> audio, double sampleRate)
{
    auto* slotB = processor->getSlot (1).getInstance() != nullptr ? &TestAccess::slot (*processor, 1) : nullptr;
    return reporter().start (&TestAccess::slot (*processor, 0), slotB, processor->getFormatManager(), sampleRate, 512,
                             std::move (audio), reports.get(), error);
}

bool ReportBench::pumpUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    for (;;)
    {
        // The reporter is reached through the processor, which a test may already have reset.
        if (processor != nullptr)
            noteStatus (reporter().getStatus());
        // Asked before the clock, so it is tried at least once, even with 0 milliseconds.
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
}

std::shared_ptr<const plugin::Report> ReportBench::waitForReport (int lastId, int milliseconds)
{
    std::shared_ptr<const plugin::Report> report;
    pumpUntil ([&]
    {
        report = reporter().getReport();
        return report != nullptr && report->id > lastId && ! reporter().isBusy();
    }, milliseconds);
    // The loop samples the status before it asks the condition, so the text the report ended on
    // may not be noted yet.
    noteStatus (reporter().getStatus());
    // After a time-out this may still be an earlier report: with lastId 3 and report 3 the answer
    // is null.
    return report != nullptr && report->id > lastId ? report : nullptr;
}

void ReportBench::noteStatus (const juce::String& status)
{
    // A time is stored only for a text that was added, which keeps both lists in step by index.
    if (statusesSeen.addIfNotAlreadyThere (status))
        statusSeenAt.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count());
}

juce::Array<juce::File> reportFolders (const juce::File& parent)
{
    auto folders = parent.findChildFiles (juce::File::findDirectories, false);
    folders.sort();
    return folders;
}
} // namespace trelka::test
