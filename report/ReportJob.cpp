/*
 * Renders copies of one or two loaded plug-ins through a list of measurement steps and leaves an
 * HTML page and results.json in the job's folder. The copies are prepared first, then heard
 * against their slots' settings, and only then wrapped in the devices the steps render through.
 * The steps write through one shared writer, whose list of unwritten files decides the report's
 * error and whether the folder's incomplete marker goes. The phase text follows the work, so that
 * a cancel is recorded with where it happened.
 */
#include "report/ReportJob.h"

#include "jobs/InstanceDevice.h"
#include "jobs/OnMessageThread.h"
#include "jobs/RestoreCheck.h"
#include "hosting/HostedSlot.h"
#include "report/ReportFolder.h"
#include "report/ReportJson.h"

#include <chrono>
#include <optional>
#include <tuple>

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
    // Holds for this thread until run returns: tails decaying towards zero would otherwise become
    // denormal numbers, which are slow to compute with.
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
                // The layout comes before prepareToPlay, where a processor sets itself up for its
                // channels and block length.
                layout = trelka::chooseBusLayout (copy, 2);
                copy.setRateAndBufferSizeDetails (sampleRate, deviceBlock);
                copy.prepareToPlay (sampleRate, deviceBlock);
            };
            prepare (*a.instance, layoutA);
            if (b.instance != nullptr)
                prepare (*b.instance, layoutB);
        });

        // Whether each copy plays what its slot plays once it has the slot's state.
        juce::StringArray restoredNotesA, restoredNotesB;
        // The tuples hold pointers, so although each is copied into the loop, the notes still land
        // in the lists above. B is listed even without slot B and drops out at the null check.
        for (auto [copy, layout, notes] : { std::tuple { &a, &layoutA, &restoredNotesA }, std::tuple { &b, &layoutB, &restoredNotesB } })
        {
            if (copy->instance == nullptr || ! copy->restoreToHear)
                continue;
            phase = "Hearing the copies' settings";
            setStatus (phase + "...");
            auto given = false;
            const auto heard = checkRestore (*copy->instance, *layout, sampleRate, deviceBlock, copy->settings, *this, &calls, given);
            // A slot restored from a state itself plays what its copies play.
            if (heard.measuresRestored (copy->slotRestored))
                notes->add (juce::String (restoredSettingsNote) + ": given its saved state, a copy " + heard.difference);
        }

        auto* copyA = a.instance.get();
        auto* copyB = b.instance.get();

        // The layouts are filled in by now, and A's instance must exist: unlike B's, it is
        // dereferenced without a check.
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

        // Latency is read only after the copies were prepared, since a plug-in may set it in
        // prepareToPlay.
        auto plugins = "A: " + nameA + ", latency " + juce::String (copyA->getLatencySamples()) + " samples.";
        if (copyB != nullptr)
            plugins << "  B: " << nameB << ", latency " << juce::String (copyB->getLatencySamples()) << " samples.";
        plugins << "  " << juce::String (sampleRate / 1000.0, 1) << " kHz, blocks of " << blockSize
                << " samples, left channel.  Measured on copies of the plug-ins with their settings of "
                << juce::Time::getCurrentTime().formatted ("%d/%m/%Y %H:%M") << ".";
        for (const auto& [slot, notes] : { std::pair { "A", &restoredNotesA }, std::pair { "B", &restoredNotesB } })
            if (! notes->isEmpty())
                plugins << "  " << slot << " is " << restoredSettingsNote << ": its saved state does not restore what it plays.";
        page.heading ("Plug-ins", 2);
        page.paragraph (plugins);

        // The three empty values are dry, outputA and outputB, which stay empty until
        // renderProgram fills them. The context holds a plain pointer into deviceB, so deviceB
        // must be neither emplaced again nor reset while steps run.
        ReportRun context { writer, deviceA, deviceB ? &*deviceB : nullptr, *this, audio.get(), {}, {}, {} };
        // Also between steps: a step that never asks (or a plug-in that kept it past the
        // cancel) still ends the report before anything more is written.
        const auto stopIfCancelled = [this] { if (isCancelled()) throw trelka::Cancelled(); };
        for (const auto& step : steps)
        {
            stopIfCancelled();
            // Set before the call, so that a cancel thrown inside the step is recorded under this
            // step's text.
            phase = step.text;
            setStatus (step.text + "...");
            step.call (context);
        }
        stopIfCancelled();
        // The devices' memory notes are read after the last step, so they cover every step's
        // renders.
        auto notesA = restoredNotesA, notesB = restoredNotesB;
        notesA.addArray (memoryNotes (deviceA.memory()));
        if (deviceB)
            notesB.addArray (memoryNotes (deviceB->memory()));
        // Must come before results.json is written, as it can still add a key to the writer's
        // json.
        writer.writeMemory (notesA, notesB);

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
        // Only the page and results.json decide about the marker. If a chart's PNG alone fails,
        // the report carries "cannot write ..." as its error, yet the marker is deleted.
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
        // The devices went out of scope with the block above, so none is left when the copies
        // release their resources. A cancel that arrives here is swallowed and the report is still
        // returned; Reporter::Results::publish then asks isCancelled again and drops it.
        try
        {
            onMessageThread (*this, [this]
            {
                a.instance->releaseResources();
                if (b.instance != nullptr)
                    b.instance->releaseResources();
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
