/*
 * Runs the reporter from start to finished report on a ReportBench and checks the page, the files
 * and the status texts it leaves. Each run follows one order: load the slots, hand setSteps a
 * function that returns the steps, call start, then waitForReport. The steps work on a ReportRun,
 * which carries the copies under measurement, the writer and the rendered audio, and they pass
 * what they saw back through locals captured by reference. Those locals are therefore read only
 * after the wait. The last test needs no run: it asks reportSteps for the list and compares the
 * texts.
 */
#include "PageChecks.h"
#include "tests/TestAccess.h"
#include "ReportBench.h"

#include "engine/FrequencyResponse.h"
#include "report/ChartColours.h"
#include "report/ReportFolder.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"

#include <gtest/gtest.h>

#include <regex>

using trelka::plugin::TestAccess;

namespace
{
using namespace trelka::plugin;
using trelka::test::ReportBench;

// What a section does, in small: measures both copies with a short sweep, draws three line
// charts, a table and a spectrogram, and sets one key of results.json.
std::vector<ReportStep> measuringSteps (Reporter& reporter, juce::StringArray& statusInStep)
{
    // Both lambdas are returned and run later, so the references they hold must be to objects of
    // the caller that live until the report is done.
    const auto measure = [&reporter, &statusInStep] (ReportRun& run)
    {
        statusInStep.add (reporter.getStatus());
        trelka::SweepSettings sweep;
        sweep.seconds = 1.0;
        const auto a = trelka::measureFrequencyResponse (run.deviceA, sweep, run.writer.channel);
        // deviceB is dereferenced unchecked, so these steps need a plug-in in slot B.
        const auto b = trelka::measureFrequencyResponse (*run.deviceB, sweep, run.writer.channel);

        struct Chart
        {
            const char* name;
            // A pointer to member lets one loop body read the same curve from a and from b.
            const std::vector<double> trelka::FrequencyResponse::*values;
        };
        // Each name serves as the chart's title and as the name it is written under. Three line
        // charts here and the one spectrogram below make the four images that the test counts.
        for (const auto& chart : { Chart { "response_magnitude", &trelka::FrequencyResponse::magnitudeDb },
                                   Chart { "response_phase", &trelka::FrequencyResponse::phaseDeg },
                                   Chart { "response_group_delay", &trelka::FrequencyResponse::groupDelayMs } })
        {
            auto spec = makeFrequencyPlot (chart.name, run.writer.subtitle (run.deviceA, run.deviceB), "dB");
            spec.autoY = true;
            spec.addSeries ("A", a.freq, a.*chart.values, seriesColour (0), false, 2.5f);
            spec.addSeries ("B", b.freq, b.*chart.values, seriesColour (1), true, 2.0f);
            run.writer.lineChart (spec, chart.name, juce::String (chart.name) + " of A & B");
        }
        run.writer.table ({ "Hz", "A dB", "B dB" },
                          { { "1k", numberText (interpolateLogFrequency (a.freq, a.magnitudeDb, 1000.0), 2),
                              numberText (interpolateLogFrequency (b.freq, b.magnitudeDb, 1000.0), 2) } });
        // The keys set here are the ones magnitudeAt1k reads back from results.json, so the two
        // must change together.
        run.writer.json->setProperty ("response", makeJsonObject ({
            { "A", makeJsonObject ({ { "freq", toJsonArray (a.freq) }, { "magnitudeDb", toJsonArray (a.magnitudeDb) } }) },
            { "B", makeJsonObject ({ { "freq", toJsonArray (b.freq) }, { "magnitudeDb", toJsonArray (b.magnitudeDb) } }) },
        }));
    };
    const auto spectrogram = [&reporter, &statusInStep] (ReportRun& run)
    {
        statusInStep.add (reporter.getStatus());
        SpectrogramSpec spec;
        spec.title = "Spectrogram";
        // Each frame is flat over its 256 values and 2 dB above the one before: frame 0 is at -140
        // dB, frame 63 at -140 + 126 = -14 dB.
        for (int frame = 0; frame < 64; ++frame)
            spec.frames.push_back (std::vector<float> (256, -140.0f + 2.0f * static_cast<float> (frame)));
        run.writer.spectrogramChart (spec, "program_spectrogram_A", "Spectrogram");
    };
    // The texts come back as statuses with "..." added, which is what the order check in the first
    // test expects.
    return { { "Frequency response", measure }, { "Spectrogram", spectrogram } };
}

// Takes one slot's object from results.json and reads its curve at 1 kHz. Both keys must hold
// arrays, since the pointers from getArray are dereferenced unchecked.
double magnitudeAt1k (const juce::var& result)
{
    std::vector<double> freq, magnitude;
    for (const auto& value : *result["freq"].getArray())
        freq.push_back (static_cast<double> (value));
    // A null in the file becomes NaN instead of being skipped, so magnitude keeps one entry for
    // each frequency and the two lists stay in step.
    for (const auto& value : *result["magnitudeDb"].getArray())
        magnitude.push_back (value.isVoid() ? std::nan ("") : static_cast<double> (value));
    return interpolateLogFrequency (freq, magnitude, 1000.0);
}

TEST (Reporter, WritesAFolderThatOpensInABrowser)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    ASSERT_TRUE (bench.load (1, "builtin:peak:1000:1:6"));
    juce::StringArray statusInStep;
    // The function captures the bench and the list by reference; both are declared before the
    // start and outlive the wait.
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool) { return measuringSteps (bench.reporter(), statusInStep); });

    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    // Checked before the wait: start returns while the report is still being made, and the
    // reporter must already call itself busy.
    EXPECT_TRUE (bench.reporter().isBusy());
    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);

    EXPECT_EQ (report->id, 1);
    EXPECT_EQ (report->error, "");
    EXPECT_GT (report->seconds, 0.0);
    EXPECT_EQ (report->pluginName, "Reference Gain");
    EXPECT_EQ (report->folder.getParentDirectory(), bench.reports.get());
    // The pattern fixes only the shape of the date and time, so the test does not depend on the
    // clock; the plug-in's name must follow exactly.
    EXPECT_TRUE (std::regex_match (report->folder.getFileName().toStdString(),
                                   std::regex (R"(^\d{4}-\d\d-\d\d \d\d-\d\d-\d\d Reference Gain$)")))
        << report->folder.getFileName();
    EXPECT_EQ (report->page, report->folder.getChildFile ("report.html"));
    // The marker for an unfinished folder must be gone by the time the report is handed out.
    EXPECT_FALSE (incompleteMarker (report->folder).exists());
    std::cout << "report wall time: " << report->seconds << " s\n";

    // Every step saw its own status; the statuses came in order and end empty.
    EXPECT_EQ (statusInStep, juce::StringArray ({ "Frequency response...", "Spectrogram..." }));
    const juce::StringArray order { "Starting...", "Hearing the copies' settings...", "Frequency response...", "Spectrogram...",
                                    "Writing the report...", "" };
    // indexOf gives -1 for a text that is not in the list. With last starting at -1, the strict
    // comparison fails for an unknown status, for a repeated one and for one that comes too early
    // or too late; a status that was not seen at all does not fail it.
    auto last = -1;
    for (const auto& status : bench.statusesSeen)
    {
        const auto at = order.indexOf (status);
        EXPECT_GT (at, last) << "status " << status << " out of order";
        last = at;
    }
    EXPECT_EQ (bench.statusesSeen[bench.statusesSeen.size() - 1], "");
    EXPECT_EQ (bench.reporter().getStatus(), "");
    EXPECT_FALSE (bench.reporter().isBusy());

    const auto page = report->page.loadFileAsString();
    EXPECT_TRUE (page.contains ("<title>Corvane Trelka - report - Reference Gain against Reference Bell</title>"));
    EXPECT_TRUE (page.contains ("<p>A: Reference Gain, latency 0 samples.  B: Reference Bell, latency 0 samples.  "
                                "48.0 kHz, blocks of 512 samples, left channel.  Measured on copies of the plug-ins with their settings of "));
    EXPECT_TRUE (page.contains ("<h2>Plug-ins</h2>"));
    // The match runs across the line ends up to the closing main tag, so it also fixes that this
    // section is the last one and that the page's lines end in CR LF.
    EXPECT_TRUE (page.contains ("<h2>Processing load</h2>\r\n<p>See the PERFORMANCE tab of the Trelka: the load against block size "
                                "and sample rate, and in the DAW.</p>\r\n</main>"));

    // Four images, report.html and results.json are the whole content of the folder, hence the 4 +
    // 2 further down.
    const auto pngs = report->folder.findChildFiles (juce::File::findFiles, false, "*.png");
    EXPECT_EQ (pngs.size(), 4);
    for (const auto& png : pngs)
    {
        const auto image = juce::ImageFileFormat::loadFrom (png);
        // Line charts and the spectrogram share one size; the browser check below expects the same
        // width of 1400.
        EXPECT_EQ (image.getWidth(), 1400) << png.getFileName();
        EXPECT_EQ (image.getHeight(), 780) << png.getFileName();
    }
    // Nothing else is left behind: no temporary files.
    EXPECT_EQ (report->folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 4 + 2);

    // The copies were measured, not anything else: A is the gain of -6 dB, B the bell of +6 dB.
    juce::var results;
    ASSERT_TRUE (juce::JSON::parse (report->folder.getChildFile ("results.json").loadFileAsString(), results).wasOk());
    // The gain is flat and the bell is read at its centre of 1000 Hz, where it reaches its full 6
    // dB. The opposite signs would show up copies that had been swapped.
    EXPECT_NEAR (magnitudeAt1k (results["response"]["A"]), -6.0, 0.1);
    EXPECT_NEAR (magnitudeAt1k (results["response"]["B"]), 6.0, 0.1);

    // Starts at a value other than 0, so a helper that never sets it cannot pass for a success.
    int exitCode = -1;
    const auto tidy = trelka::test::tidyPage (report->page, exitCode);
    EXPECT_EQ (exitCode, 0) << tidy;

    // A browser loads every chart at its full width and shows the page's dark background.
    const trelka::test::ScratchFolder profile ("trelka-chromium");
    // One entry for each of the four charts: whether it loaded, and its width.
    EXPECT_EQ (trelka::test::imagesChromiumLoads (report->page, profile.get()), "true/1400,true/1400,true/1400,true/1400");
    const auto shot = trelka::test::chromiumScreenshot (report->page, profile.get(), 1400, 900);
    ASSERT_TRUE (shot.isValid());
    // A point near the left edge, compared exactly: opaque, with red 0f, green 12 and blue 16.
    EXPECT_EQ (shot.getPixelAt (4, 300).getARGB(), 0xff0f1216u);
}

// Slot B without a plug-in takes no part: no " against " in the title, no "  B: " part.
TEST (Reporter, WithoutSlotBTheReportIsOfAAlone)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    // Both start as true, so the checks for false below also prove that the function and its step
    // really ran.
    auto withB = true, sawB = true;
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool b)
    {
        withB = b;
        return std::vector<ReportStep> { { "Look", [&] (ReportRun& run) { sawB = run.deviceB != nullptr; } } };
    });

    // The reporter is started directly so that slot B is given by its address and not as a null
    // pointer. The emptiness has to be found in the slot itself, and withB must still arrive as
    // false.
    juce::String error;
    // A slot B that holds no instance counts as none.
    ASSERT_TRUE (bench.reporter().start (&TestAccess::slot (*bench.processor, 0), &TestAccess::slot (*bench.processor, 1),
                                         bench.processor->getFormatManager(), 48000.0, 512, nullptr, bench.reports.get(), error))
        << error;
    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_FALSE (withB);
    EXPECT_FALSE (sawB);
    const auto page = report->page.loadFileAsString();
    EXPECT_TRUE (page.contains ("<title>Corvane Trelka - report - Reference Gain</title>"));
    EXPECT_TRUE (page.contains ("<p>A: Reference Gain, latency 0 samples.  48.0 kHz, blocks of 512 samples, left channel."));
    // The whole page is searched, so no section may carry a label for B either.
    EXPECT_FALSE (page.contains ("B: "));
    EXPECT_EQ (report->error, "");
}

// A plug-in whose state gives its parameter back but the sound its default (×1): its gain moved
// to 0.5066 (-5.9 dB) in slot A, the copy the report measures plays 0 dB, and the report says so
// for A; slot B, at its defaults, plays what its state gives and is not told.
TEST (Reporter, ACopyThatDoesNotPlayWhatItsSlotPlaysIsTold)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "vst3:TrelkaTestStateLost"));
    ASSERT_TRUE (bench.load (1, "vst3:TrelkaTestStateLost"));
    // The normalised 0.2533 is twice that as a factor, 0.5066, and 20 log10 0.5066 = -5.9 dB. The
    // copy falls back to a factor of 1, which is 0 dB, so it plays the 5.9 dB louder that the page
    // must name.
    bench.processor->getSlot (0).getInstance()->getParameters()[0]->setValue (0.2533f);
    double gainA = 0.0, gainB = 0.0;
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool)
    {
        return std::vector<ReportStep> { { "Level", [&] (ReportRun& run)
        {
            trelka::SweepSettings sweep;
            sweep.seconds = 0.5;
            const auto a = trelka::measureFrequencyResponse (run.deviceA, sweep, 0);
            const auto b = trelka::measureFrequencyResponse (*run.deviceB, sweep, 0);
            gainA = interpolateLogFrequency (a.freq, a.magnitudeDb, 1000.0);
            gainB = interpolateLogFrequency (b.freq, b.magnitudeDb, 1000.0);
        } } };
    });

    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->error, "");
    // A reads 0 dB and not the slot's -5.9 dB, which shows that the sweep went through the
    // restored copy and not through the slot's own instance.
    EXPECT_NEAR (gainA, 0.0, 0.05);
    EXPECT_NEAR (gainB, 0.0, 0.05);
    const auto page = report->page.loadFileAsString();
    EXPECT_TRUE (page.contains ("  A is measured at its restored settings, not the slot's: its saved state does not restore what it plays."))
        << page;
    // The page tells it in two places, once as a plain sentence and once with the difference in
    // level; the two checks for B below look for both wordings.
    EXPECT_TRUE (page.contains ("A (TrelkaTestPlugin): measured at its restored settings, not the slot's: given its saved state, "
                                "a copy plays 5.9 dB louder."));
    EXPECT_FALSE (page.contains ("B is measured at its restored settings"));
    EXPECT_FALSE (page.contains ("B (TrelkaTestPlugin): measured"));
}

// Two refusals, one for a missing plug-in and one for a folder that cannot be made. Each must
// return false with a message and leave the reporter idle, without a report.
TEST (Reporter, StartsNothingWithoutPlugInOrFolder)
{
    ReportBench bench;
    juce::String error;
    EXPECT_FALSE (bench.start (error));
    EXPECT_EQ (error, "no plug-in loaded");
    EXPECT_FALSE (bench.reporter().isBusy());
    EXPECT_EQ (bench.reporter().getStatus(), "");

    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    // A plain file takes the name of the reports folder, so no folder can be created beneath it.
    const auto blocked = bench.reports / "Reports";
    ASSERT_TRUE (blocked.replaceWithText ("a file where the folder should go"));
    // Emptied so that the text checked next can only come from the second start.
    error.clear();
    EXPECT_FALSE (bench.reporter().start (&TestAccess::slot (*bench.processor, 0), nullptr, bench.processor->getFormatManager(), 48000.0, 512,
                                          nullptr, blocked, error));
    // Only the beginning is compared: the slash shows that the message names a path inside the
    // blocked one, and the rest of that path is left open.
    EXPECT_TRUE (error.startsWith ("cannot create " + blocked.getFullPathName() + "/")) << error;
    EXPECT_FALSE (bench.reporter().isBusy());
    EXPECT_EQ (bench.reporter().getReport(), nullptr);
}

// The program material is rendered through both copies, lined up with the dry signal, and
// the steps after the rendering find it there.
TEST (Reporter, RendersTheProgramMaterialThroughTheCopies)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    ASSERT_TRUE (bench.load (1, "builtin:gain:0"));

    auto audio = std::make_shared<ProgramAudio>();
    // The samples are filled in below; the file lends its name to the step's text.
    audio->file = juce::File ("/music/take 1.wav");
    audio->audio.setSize (2, 24000);
    // The right channel is constant, so the dry value is known at every index and is never 0 as a
    // divisor. The left is a sine with a period of about 126 samples, on which a shift in time can
    // be seen.
    for (int i = 0; i < 24000; ++i)
    {
        audio->audio.setSample (0, i, 0.5f * std::sin (0.05f * static_cast<float> (i)));
        audio->audio.setSample (1, i, 0.25f);
    }

    juce::StringArray texts;
    float dryRight = 0.0f, gainA = 0.0f, gainB = 0.0f;
    int lengthA = 0, lengthB = 0;
    bench.reporter().setSteps ([&] (const ProgramAudio* program, bool withB)
    {
        // The rendering alone: the measured sections have tests of their own.
        std::vector<ReportStep> steps;
        // Keeps the real rendering step out of the full list. "Look" is added after it, because
        // outputA and outputB hold the rendered audio only once that step has run.
        for (const auto& step : reportSteps (program, withB))
            if (step.text.startsWith ("Rendering "))
                steps.push_back (step);
        for (const auto& step : steps)
            texts.add (step.text);
        steps.push_back ({ "Look", [&] (ReportRun& run)
        {
            dryRight = run.dry.getSample (1, 1000);
            lengthA = run.outputA.getNumSamples();
            lengthB = run.outputB.getNumSamples();
            gainA = run.outputA.getSample (1, 1000) / run.dry.getSample (1, 1000);
            // At sample 12345 the sine stands near its peak, at about 0.499, so the division is
            // well conditioned. An output just one sample early or late would still change the
            // ratio by more than the 1e-4 allowed below.
            gainB = run.outputB.getSample (0, 12345) / run.dry.getSample (0, 12345);
        } });
        return steps;
    });

    juce::String error;
    ASSERT_TRUE (bench.start (error, audio)) << error;
    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->error, "");
    EXPECT_EQ (texts, juce::StringArray ({ "Rendering take 1.wav" }));
    EXPECT_EQ (dryRight, 0.25f);
    // The output is as long as the material: lining it up with the dry signal neither cuts nor
    // pads it.
    EXPECT_EQ (lengthA, 24000);
    EXPECT_EQ (lengthB, 24000);
    // 10 to the power of -6/20 is about 0.501, the factor of a gain of -6 dB.
    EXPECT_NEAR (gainA, std::pow (10.0f, -6.0f / 20.0f), 1.0e-4f);
    EXPECT_NEAR (gainB, 1.0f, 1.0e-4f);
}

// The report's steps in their fixed order: the measured sections, then, with program material,
// its rendering and analysis and, with slot B, the null test. An empty file counts as none.
TEST (Reporter, StepsRunInTheReportsOrder)
{
    const juce::StringArray sections { "Frequency response", "Harmonics", "Spectrum of a sine", "THD against frequency and level",
                                       "Aliasing", "Intermodulation", "Dynamics", "Scope" };
    // The second one keeps no samples, which is what makes it count as none. The steps are only
    // listed here and never run, so the content of the 480 samples does not matter.
    ProgramAudio program, empty;
    program.file = juce::File ("/music/take 1 (final).wav");
    program.audio.setSize (2, 480);

    struct Case
    {
        const ProgramAudio* audio;
        bool withB;
        juce::StringArray after; // the steps after the sections
    };
    // The null test needs both the material and slot B: the first two cases have B but no samples,
    // the third has samples but no B, and only the last one gets it.
    const Case cases[] = {
        { nullptr, true, {} },
        { &empty, true, {} },
        { &program, false, { "Rendering take 1 (final).wav", "Analysing take 1 (final).wav" } },
        { &program, true, { "Rendering take 1 (final).wav", "Analysing take 1 (final).wav", "Null test" } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray texts;
        for (const auto& step : reportSteps (c.audio, c.withB))
            texts.add (step.text);
        // A copy for each case, so that the steps added for one do not carry over to the next.
        auto expected = sections;
        expected.addArray (c.after);
        EXPECT_EQ (texts, expected) << "program " << (c.audio == &program) << ", B " << c.withB;
    }
}
} // namespace
