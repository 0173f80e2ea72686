// A full report started from the export menu: the item waits while it runs, the page opens once
// when it is done, a failed report opens nothing, and no plug-in name can reach a shell.

#include "platform/OpenDocument.h"
#include "tests/TestAccess.h"
#include "report/ReportFolder.h"
#include "report/ReportSteps.h"
#include "tests/ScratchFolder.h"
#include "tests/editor/EditorBench.h"
#include "tests/editor/FilePlugins.h"
#include "tests/editor/MenuItems.h"
#include "editor/ReportArrival.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

using trelka::plugin::TestAccess;

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::test::menuItem;
using trelka::test::pumpFor;
using trelka::test::pumpUntil;

constexpr int reportLimitMs = 120000;

// What the view asked to open, instead of the desktop's opener. Each opening is handed out
// still running; a test ends it as it likes.
struct OpenedPages
{
    juce::Array<juce::File> pages;
    std::vector<std::shared_ptr<trelka::DocumentOpening>> openings;
    bool startFails = false; // as with no opener on the PATH

    std::function<std::shared_ptr<const trelka::DocumentOpening> (const juce::File&, juce::String&)> opener()
    {
        return [this] (const juce::File& page, juce::String& error) -> std::shared_ptr<const trelka::DocumentOpening>
        {
            pages.add (page);
            if (startFails)
            {
                error = "cannot open " + page.getFullPathName();
                return nullptr;
            }
            openings.push_back (std::make_shared<trelka::DocumentOpening>());
            return openings.back();
        };
    }
};

// A report of the opening paragraph alone, or one whose only step fails: the view's side of a
// report in a fraction of a second.
ReportStepTable noSections()
{
    return [] (const ProgramAudio*, bool) { return std::vector<ReportStep> {}; };
}

ReportStepTable failingSection()
{
    return [] (const ProgramAudio*, bool)
    {
        return std::vector<ReportStep> { { "Frequency response",
                                           [] (ReportRun&) { throw std::runtime_error ("the sweep broke"); } } };
    };
}

TEST (ReportArrival, WhatTheViewDoesWithANewReport)
{
    struct Case
    {
        const char* what;
        int previousId;
        bool openWhenDone;
        const char* error;
        bool tell, open;
        const char* status;
    };
    const char* const saved = "Report saved in Documents, Corvane Trelka, Reports";
    const Case cases[] = {
        { "published before the view existed", -1, false, "", false, false, "" },
        { "the first one, started here", -1, true, "", true, true, saved },
        { "the first one, started here, failed", -1, true, "cannot write /x", true, false, "Report: cannot write /x" },
        { "a later one, started elsewhere", 3, false, "", true, false, saved },
        { "a later one, started here", 3, true, "", true, true, saved },
        { "a later one, failed", 0, false, "B: no plug-in loaded", true, false, "Report: B: no plug-in loaded" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Report report;
        report.error = c.error;
        const auto arrival = reportArrival (report, c.previousId, c.openWhenDone);
        EXPECT_EQ (arrival.tell, c.tell);
        EXPECT_EQ (arrival.open, c.open);
        EXPECT_EQ (arrival.statusLine, c.status);
    }
}

class ReportFlow : public EditorBench
{
protected:
    int reportId() const
    {
        const auto report = processor->getReporter().getReport();
        return report != nullptr ? report->id : 0;
    }

    // Waits until the report thread publishes report `id` and the view's timer has taken it.
    void waitForReport (int id)
    {
        ASSERT_TRUE (pumpUntil ([&] { return reportId() >= id && ! processor->getReporter().isBusy(); }, reportLimitMs));
        pumpFor (200); // a few ticks of the view's timer
    }

    OpenedPages opened;
};

TEST_F (ReportFlow, TheMenuStartsAReportAndItsPageOpensOnceWhenDone)
{
    load (0, "gain:0");
    openEditor();
    auto& v = view();
    v.openPage = opened.opener();
    ASSERT_TRUE (menuItem (v.exportMenu(), 4).enabled);

    v.onExportChosen (4);
    EXPECT_TRUE (processor->getReporter().isBusy());
    EXPECT_TRUE (v.parts().statusLine.isEmpty());
    EXPECT_FALSE (menuItem (v.exportMenu(), 4).enabled); // one report at a time

    waitForReport (1);
    const auto report = processor->getReporter().getReport();
    ASSERT_NE (report, nullptr);
    ASSERT_TRUE (report->error.isEmpty()) << report->error;
    ASSERT_EQ (opened.pages.size(), 1);

    // $HOME/Documents/Corvane Trelka/Reports/<date> <name>/report.html
    const auto page = opened.pages[0];
    EXPECT_EQ (page, report->page);
    EXPECT_EQ (page.getFileName(), "report.html");
    EXPECT_TRUE (page.existsAsFile());
    const auto folder = page.getParentDirectory();
    EXPECT_EQ (folder.getParentDirectory(), home.get().getChildFile ("Documents/Corvane Trelka/Reports"));
    const auto folderName = folder.getFileName();
    EXPECT_TRUE (folderName.endsWith (" Reference Gain")) << folderName;
    const auto date = folderName.upToFirstOccurrenceOf (" Reference Gain", false, false);
    // "%Y-%m-%d %H-%M-%S": digits where the shape has d.
    const juce::String shape ("dddd-dd-dd dd-dd-dd");
    ASSERT_EQ (date.length(), shape.length()) << date;
    for (int i = 0; i < shape.length(); ++i)
        EXPECT_TRUE (shape[i] == 'd' ? juce::CharacterFunctions::isDigit (date[i]) : date[i] == shape[i]) << date;
    EXPECT_EQ (v.parts().statusLine, "Report saved in Documents, Corvane Trelka, Reports");
    EXPECT_TRUE (menuItem (v.exportMenu(), 4).enabled);

    pumpFor (300);
    EXPECT_EQ (opened.pages.size(), 1); // once only
}

TEST_F (ReportFlow, AFailedReportOpensNothing)
{
    load (0, "gain:0");
    openEditor();
    auto& v = view();
    v.openPage = opened.opener();
    TestAccess::reporter (*processor).setSteps (failingSection());

    v.onExportChosen (4);
    waitForReport (1);
    EXPECT_EQ (v.parts().statusLine, "Report: the sweep broke");
    EXPECT_TRUE (opened.pages.isEmpty());

    // The next report, started by hand elsewhere, is told but not opened.
    TestAccess::reporter (*processor).setSteps (noSections());
    juce::String error;
    ASSERT_TRUE (TestAccess::reporter (*processor).start (&TestAccess::slot (*processor, 0), nullptr, processor->getFormatManager(), 48000.0, 512,
                                            nullptr, home.get().getChildFile ("elsewhere"), error))
        << error;
    waitForReport (2);
    EXPECT_EQ (v.parts().statusLine, "Report saved in Documents, Corvane Trelka, Reports");
    EXPECT_TRUE (opened.pages.isEmpty());
}

TEST_F (ReportFlow, AReportThatCannotStartSaysWhy)
{
    openEditor();
    auto& v = view();
    v.openPage = opened.opener();
    v.startReport (true); // slot A empty
    EXPECT_EQ (v.parts().statusLine, "Report: no plug-in loaded");
    EXPECT_FALSE (processor->getReporter().isBusy());
}

TEST_F (ReportFlow, AReportPublishedBeforeTheViewExistedShowsNothing)
{
    load (0, "gain:0");
    TestAccess::reporter (*processor).setSteps (noSections());
    juce::String error;
    ASSERT_TRUE (TestAccess::reporter (*processor).start (&TestAccess::slot (*processor, 0), nullptr, processor->getFormatManager(), 48000.0, 512,
                                            nullptr, defaultReportFolder(), error))
        << error;
    ASSERT_TRUE (pumpUntil ([&] { return reportId() == 1; }, reportLimitMs));

    openEditor();
    auto& v = view();
    v.openPage = opened.opener();
    pumpFor (300);
    EXPECT_TRUE (v.parts().statusLine.isEmpty());
    EXPECT_TRUE (opened.pages.isEmpty());

    // Its own report is shown and opened.
    v.onExportChosen (4);
    waitForReport (2);
    EXPECT_EQ (v.parts().statusLine, "Report saved in Documents, Corvane Trelka, Reports");
    EXPECT_EQ (opened.pages.size(), 1);
}

// A page that no application takes is never shown as opened: the status line says where the
// report is, and that it was not opened.
TEST_F (ReportFlow, APageThatCannotBeOpenedSaysWhereTheReportIs)
{
    struct Case
    {
        const char* what;
        bool startFails;
        int openerEnds; // -1 still running, 0 opened, 1 failed
        bool notOpened;
    };
    const Case cases[] = {
        { "no opener to start", true, -1, true },
        { "the opener found no application", false, 1, true },
        { "the opener handed it on", false, 0, false },
        { "the opener still runs", false, -1, false },
    };
    load (0, "gain:0");
    TestAccess::reporter (*processor).setSteps (noSections());
    openEditor();
    auto& v = view();
    const auto desktopOpener = v.openPage;
    v.openPage = opened.opener();
    int id = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        opened.startFails = c.startFails;
        opened.openings.clear();
        v.onExportChosen (4);
        waitForReport (++id);
        ASSERT_EQ (opened.pages.size(), id);
        if (c.openerEnds >= 0)
        {
            ASSERT_EQ (opened.openings.size(), 1u);
            opened.openings[0]->finish (c.openerEnds == 0);
        }
        pumpFor (200); // a few ticks of the view's timer
        // Not opened: the report's own folder, not only the folder of all reports.
        const auto folder = processor->getReporter().getReport()->folder;
        const auto notOpened = "Report not opened: Reports, " + folder.getFileName();
        EXPECT_EQ (folder.getParentDirectory().getFileName(), "Reports");
        EXPECT_EQ (v.parts().statusLine, c.notOpened ? notOpened : juce::String (reportSavedText));
    }

    // The desktop's own opener: missing from the PATH, and one that finds no application.
    trelka::test::ScratchFolder scratch { "trelka-opener" };
    std::optional<std::string> savedPath;
    if (const auto* path = std::getenv ("PATH"))
        savedPath = path;
    v.openPage = desktopOpener;
    for (const auto* script : { (const char*) nullptr, "#!/bin/sh\nexit 3\n" })
    {
        SCOPED_TRACE (script == nullptr ? "no xdg-open" : script);
        const auto bin = scratch / juce::String (id);
        ASSERT_TRUE (bin.createDirectory());
        if (script != nullptr)
        {
            const auto opener = bin.getChildFile ("xdg-open");
            ASSERT_TRUE (opener.replaceWithText (script, false, false, "\n") && opener.setExecutePermission (true));
        }
        setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
        v.onExportChosen (4);
        waitForReport (++id);
        const auto told = pumpUntil (
            [&] { return v.parts().statusLine == reportNotOpenedText (processor->getReporter().getReport()->folder); }, 20000);
        if (savedPath.has_value())
            setenv ("PATH", savedPath->c_str(), 1);
        EXPECT_TRUE (told) << v.parts().statusLine;
    }
}

// The folder carries plug-in A's name, and file names keep "$", "(" and ")": the page's path
// must reach the desktop's opener as one argument, never through a shell.
TEST_F (ReportFlow, APlugInNamedLikeACommandRunsNothing)
{
    trelka::test::ScratchFolder scratch { "trelka-opener" };
    const auto bin = scratch / "bin";
    const auto record = scratch / "argv.txt";
    const auto work = scratch / "work";
    ASSERT_TRUE (bin.createDirectory() && work.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                                             + record.getFullPathName() + ".part' && mv '" + record.getFullPathName()
                                             + ".part' '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    std::optional<std::string> savedPath;
    if (const auto* path = std::getenv ("PATH"))
        savedPath = path;
    setenv ("PATH", (bin.getFullPathName() + ":" + juce::String (savedPath.value_or ("/usr/bin:/bin"))).toRawUTF8(), 1);
    const auto savedDirectory = juce::File::getCurrentWorkingDirectory();
    work.setAsCurrentWorkingDirectory();

    processor->getFormatManager().addFormat (new trelka::test::FilesFormat());
    juce::String error;
    ASSERT_TRUE (processor->loadSlot (0, trelka::test::FilesFormat::describe ("x$(touch pwned)"), {}, error,
                                      TrelkaProcessor::keepWhatWasLoaded))
        << error;
    TestAccess::reporter (*processor).setSteps (noSections());
    openEditor();
    auto& v = view(); // the desktop's opener, as the program has it
    v.onExportChosen (4);
    waitForReport (1);
    const auto report = processor->getReporter().getReport();
    ASSERT_TRUE (report != nullptr && report->error.isEmpty());
    EXPECT_TRUE (report->page.getFullPathName().contains ("x$(touch pwned)"));

    const auto recorded = pumpUntil ([&] { return record.existsAsFile(); }, 20000);
    savedDirectory.setAsCurrentWorkingDirectory();
    if (savedPath.has_value())
        setenv ("PATH", savedPath->c_str(), 1);
    ASSERT_TRUE (recorded);

    const auto argv = juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
    ASSERT_EQ (argv.size(), 2) << record.loadFileAsString();
    EXPECT_EQ (argv[0], "1");
    EXPECT_EQ (argv[1], report->page.getFullPathName());

    for (const auto& root : { work, home.get(), scratch.get() })
        EXPECT_TRUE (root.findChildFiles (juce::File::findFilesAndDirectories, true, "pwned").isEmpty())
            << root.getFullPathName();
}
} // namespace
