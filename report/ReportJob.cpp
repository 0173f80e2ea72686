#include "report/ReportJob.h"

#include "jobs/InstanceDevice.h"
#include "jobs/OnMessageThread.h"
#include "hosting/HostedSlot.h"
#include "report/ReportFolder.h"
#include "report/ReportJson.h"

#include <chrono>
#include <optional>

namespace trelka::plugin
{
namespace
{
// The report's error: a page or results.json that could not be written matters more than a
// chart; otherwise the first file that could not be written.
juce::String writeError (const ReportWriter& writer, const juce::File& page, const juce::File& json)
{
    for (const auto& file : { page, json })
        if (writer.unwritten.contains (file))
            return "cannot write " + file.getFullPathName();
    if (! writer.unwritten.isEmpty())
        return "cannot write " + writer.unwritten.getFirst().getFullPathName();
    return {};
}
} // namespace

std::shared_ptr<Report> ReportJob::run (const std::function<void (const juce::String&)>& setStatus)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto begin = std::chrono::steady_clock::now();

    auto report = std::make_shared<Report>();
    report->folder = folder;
    report->pluginName = nameA;

    // Never handed a block longer than it was prepared for: the devices render at least
    // HostedSlot::minimumChunk samples at a time.
    const auto deviceBlock = juce::jmax (HostedSlot::minimumChunk, blockSize);
    trelka::BusLayoutChoice layoutA, layoutB;
    juce::String phase = "Starting";
    auto wasCancelled = false;

    try
    {
        onMessageThread (*this, [&]
        {
            const auto prepare = [this, deviceBlock] (juce::AudioPluginInstance& copy, trelka::BusLayoutChoice& layout)
            {
                layout = trelka::chooseBusLayout (copy, 2);
                copy.setRateAndBufferSizeDetails (sampleRate, deviceBlock);
                copy.prepareToPlay (sampleRate, deviceBlock);
            };
            prepare (*copyA, layoutA);
            if (copyB != nullptr)
                prepare (*copyB, layoutB);
        });

        InstanceDevice deviceA (*copyA, layoutA, sampleRate, deviceBlock);
        deviceA.job = this;
        deviceA.watch = &calls;
        std::optional<InstanceDevice> deviceB;
        if (copyB != nullptr)
        {
            deviceB.emplace (*copyB, layoutB, sampleRate, deviceBlock);
            deviceB->job = this;
            deviceB->watch = &calls;
        }

        HtmlPage page ("Corvane Trelka - report - " + nameA + (copyB != nullptr ? " against " + nameB : juce::String()));
        ReportWriter writer;
        writer.folder = folder;
        writer.page = &page;
        writer.channel = 0;
        writer.nameA = nameA;
        writer.nameB = nameB;

        auto plugins = "A: " + nameA + ", latency " + juce::String (copyA->getLatencySamples()) + " samples.";
        if (copyB != nullptr)
            plugins << "  B: " << nameB << ", latency " << juce::String (copyB->getLatencySamples()) << " samples.";
        plugins << "  " << juce::String (sampleRate / 1000.0, 1) << " kHz, blocks of " << blockSize
                << " samples, left channel.  Measured on copies of the plug-ins with their settings of "
                << juce::Time::getCurrentTime().formatted ("%d/%m/%Y %H:%M") << ".";
        page.heading ("Plug-ins", 2);
        page.paragraph (plugins);

        ReportRun context { writer, deviceA, deviceB ? &*deviceB : nullptr, *this, audio.get(), {}, {}, {} };
        // Also between steps: a step that never asks (or a plug-in that kept it past the
        // cancel) still ends the report before anything more is written.
        const auto stopIfCancelled = [this] { if (isCancelled()) throw trelka::Cancelled(); };
        for (const auto& step : steps)
        {
            stopIfCancelled();
            phase = step.text;
            setStatus (step.text + "...");
            step.call (context);
        }
        stopIfCancelled();
        writer.writeMemory (memoryNotes (deviceA.memory()), deviceB ? memoryNotes (deviceB->memory()) : juce::StringArray());

        page.heading ("Processing load", 2);
        page.paragraph ("See the PERFORMANCE tab of the Trelka: the load against block size and sample rate, and in the DAW.");

        phase = "Writing the report";
        setStatus ("Writing the report...");
        report->page = folder.getChildFile ("report.html");
        const auto json = folder.getChildFile ("results.json");
        if (! page.write (report->page))
            writer.couldNotWrite (report->page);
        if (! writeJsonFile (json, juce::var (writer.json.get())))
            writer.couldNotWrite (json);

        report->error = writeError (writer, report->page, json);
        if (! writer.unwritten.contains (report->page) && ! writer.unwritten.contains (json))
            incompleteMarker (folder).deleteFile();
        else
            markIncomplete (folder, "stopped: " + report->error);
    }
    catch (const trelka::Cancelled&)
    {
        wasCancelled = true;
        markIncomplete (folder, "cancelled during " + phase);
    }
    catch (const std::exception& e)
    {
        report->error = e.what();
        markIncomplete (folder, "stopped: " + report->error);
    }

    if (! wasCancelled)
    {
        try
        {
            onMessageThread (*this, [this]
            {
                copyA->releaseResources();
                if (copyB != nullptr)
                    copyB->releaseResources();
            });
        }
        catch (const trelka::Cancelled&)
        {
        }
    }

    report->seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
    return wasCancelled ? nullptr : report;
}
} // namespace trelka::plugin
