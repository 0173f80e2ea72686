#include "ReportBench.h"

#include "platform/OpenDocument.h"
#include "report/ChartColours.h"
#include "report/ReportFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
using namespace trelka::plugin;
using trelka::test::ReportBench;

// Someone (or something) took the names of a chart and of results.json while the report ran.
// The report says which file it could not write, logs the chart, and still writes the page.
TEST (Reporter, FilesThatCannotBeWrittenAreToldAndThePageStillWritten)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    bench.reporter().setSteps ([] (const ProgramAudio*, bool)
    {
        return std::vector<ReportStep> { { "Frequency response", [] (ReportRun& run)
        {
            for (const auto* name : { "results.json", "response_magnitude.png" })
                run.writer.folder.getChildFile (name).createDirectory();
            PlotSpec spec;
            spec.addSeries ("A", { 20.0, 20000.0 }, { 0.0, 0.0 }, seriesColour (0));
            run.writer.lineChart (spec, "response_magnitude", "Magnitude");
            run.writer.lineChart (spec, "response_phase", "Phase");
        } } };
    });

    juce::String error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE (bench.start (error)) << error;
    const auto report = bench.waitForReport (0);
    const auto out = testing::internal::GetCapturedStdout();
    ASSERT_NE (report, nullptr);

    const auto json = report->folder.getChildFile ("results.json");
    const auto chart = report->folder.getChildFile ("response_magnitude.png");
    EXPECT_EQ (report->error, "cannot write " + json.getFullPathName());
    EXPECT_TRUE (out.find (("  ! could not write " + chart.getFullPathName() + "\n").toStdString()) != std::string::npos) << out;
    EXPECT_TRUE (out.find (("  ! could not write " + json.getFullPathName() + "\n").toStdString()) != std::string::npos) << out;
    EXPECT_TRUE (report->page.existsAsFile());
    EXPECT_TRUE (report->folder.getChildFile ("response_phase.png").existsAsFile());
    EXPECT_TRUE (report->page.loadFileAsString().contains ("<img src=\"response_magnitude.png\""));
    EXPECT_EQ (incompleteMarker (report->folder).loadFileAsString(), "stopped: " + report->error + "\r\n");
}

// PATH with a folder of our own first, for the life of the object.
class PathFirst
{
public:
    explicit PathFirst (const juce::File& folder)
    {
        if (const auto* path = std::getenv ("PATH"))
            saved = path;
        setenv ("PATH", (folder.getFullPathName() + ":" + juce::String (saved.value_or ("/usr/bin:/bin"))).toRawUTF8(), 1);
    }
    ~PathFirst()
    {
        if (saved.has_value())
            setenv ("PATH", saved->c_str(), 1);
        else
            unsetenv ("PATH");
    }

private:
    std::optional<std::string> saved;
};

// A plug-in's name is the user's text: on the page it stays text, and opening the page hands
// its path to the opener as one argument without a shell that could run part of it.
TEST (Reporter, APlugInNameIsNeverMarkupNorACommand)
{
    const juce::String name = "$(touch X) \"q\" <b>&'";
    const auto touched = juce::File::getCurrentWorkingDirectory().getChildFile ("X");
    ASSERT_FALSE (touched.exists());

    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6", name));
    bench.reporter().setSteps ([] (const ProgramAudio*, bool) { return std::vector<ReportStep>(); });
    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->error, "");
    EXPECT_EQ (report->pluginName, name);

    const juce::String escaped = "$(touch X) &quot;q&quot; &lt;b&gt;&amp;'";
    const auto page = report->page.loadFileAsString();
    EXPECT_TRUE (page.contains ("<title>Corvane Trelka - report - " + escaped + "</title>"));
    EXPECT_TRUE (page.contains ("<h1>Corvane Trelka - report - " + escaped + "</h1>"));
    EXPECT_TRUE (page.contains ("<p>A: " + escaped + ", latency 0 samples."));
    EXPECT_FALSE (page.contains ("<b>"));
    EXPECT_TRUE (report->folder.getFileName().endsWith (" $(touch X) q b&'")) << report->folder.getFileName();

    // A stand-in for the desktop's opener that writes down what it was given.
    const trelka::test::ScratchFolder bin ("trelka-bin");
    const auto heard = bin / "heard.txt";
    const auto opener = bin / "xdg-open";
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + heard.getFullPathName() + ".part'\nmv '"
                                         + heard.getFullPathName() + ".part' '" + heard.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    {
        const PathFirst path (bin.get());
        ASSERT_TRUE (trelka::openInDefaultApplication (report->page, error)) << error;
    }
    ASSERT_TRUE (bench.pumpUntil ([&] { return heard.existsAsFile(); }, 10000));
    EXPECT_EQ (heard.loadFileAsString(), "1\n" + report->page.getFullPathName() + "\n");
    EXPECT_FALSE (touched.exists());
    EXPECT_FALSE (report->folder.getChildFile ("X").exists());
    EXPECT_FALSE (bin.get().getChildFile ("X").exists());
}
} // namespace
