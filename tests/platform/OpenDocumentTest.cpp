#include "platform/OpenDocument.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace
{
// PATH set to one folder for the life of the object.
class OnlyOnPath
{
public:
    explicit OnlyOnPath (const juce::File& folder)
    {
        if (const auto* path = std::getenv ("PATH"))
            saved = path;
        setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~OnlyOnPath()
    {
        if (saved.has_value())
            setenv ("PATH", saved->c_str(), 1);
        else
            unsetenv ("PATH");
    }

private:
    std::optional<std::string> saved;
};

// The desktop's opener may run for as long as the application it starts: it must hold none of
// our descriptors, leave our session (a closed terminal must not take it down) and still be
// reaped when it ends.
TEST (OpenInDefaultApplication, OpenerGetsNullStreamsItsOwnSessionAndIsReaped)
{
    const int leaky = open ("/dev/zero", O_RDONLY); // no close-on-exec: a plain fork would pass it on
    ASSERT_GE (leaky, 0);

    const trelka::test::ScratchFolder scratch;
    const auto report = scratch / "described";
    const auto opener = scratch / "xdg-open";
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nexec '" + juce::String (TRELKA_TEST_CHILD) + "' describe '"
                                             + report.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    juce::String error;
    {
        const OnlyOnPath path (scratch.get());
        ASSERT_TRUE (trelka::openInDefaultApplication (scratch / "a page.html", error)) << error;
    }
    close (leaky);

    juce::StringArray lines;
    for (int i = 0; i < 1000 && lines.size() < 6; ++i, juce::Thread::sleep (5))
        lines = juce::StringArray::fromLines (report.loadFileAsString().trim());
    ASSERT_EQ (lines.size(), 6) << report.loadFileAsString();

    const auto pid = lines[3].fromFirstOccurrenceOf ("pid ", false, false);
    const juce::StringArray expected { "fd 0 /dev/null", "fd 1 /dev/null", "fd 2 /dev/null",
                                       "pid " + pid, "pgid " + pid, "sid " + pid };
    EXPECT_EQ (lines.joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Reaped: once it has ended, no zombie keeps its id.
    auto gone = false;
    for (int i = 0; i < 1000 && ! gone; ++i, juce::Thread::sleep (5))
        gone = ::kill (pid.getIntValue(), 0) == -1 && errno == ESRCH;
    EXPECT_TRUE (gone);
}

// An opener that finds no application for the document ends with a code of its own: the
// opening says so once it has ended; one that handed it on says it was opened.
TEST (OpenInDefaultApplication, TheOpeningTellsHowTheOpenerEnded)
{
    using State = trelka::DocumentOpening::State;
    struct Case
    {
        const char* opener; // what the stand-in xdg-open does
        State end;
    };
    const juce::String child (TRELKA_TEST_CHILD);
    const Case cases[] = {
        { "exit 0", State::opened },
        { "exit 3", State::failed }, // xdg-open: a tool it needs is missing
        { "exit 4", State::failed }, // xdg-open: the action failed
        { "signal 9", State::failed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opener);
        const trelka::test::ScratchFolder scratch;
        const auto opener = scratch / "xdg-open";
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nexec '" + child + "' " + c.opener + "\n", false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));

        juce::String error;
        std::shared_ptr<const trelka::DocumentOpening> opening;
        {
            const OnlyOnPath path (scratch.get());
            opening = trelka::openInDefaultApplication (scratch / "report.html", error);
        }
        ASSERT_NE (opening, nullptr) << error;
        for (int i = 0; i < 6000 && opening->getState() == State::opening; ++i)
            juce::Thread::sleep (5);
        EXPECT_EQ (opening->getState(), c.end);
    }
}

TEST (OpenInDefaultApplication, WithoutAnOpenerSaysWhatItCouldNotOpen)
{
    const trelka::test::ScratchFolder scratch;
    const auto page = scratch / "report.html";
    const OnlyOnPath path (scratch.get()); // holds no xdg-open
    juce::String error;
    EXPECT_FALSE (trelka::openInDefaultApplication (page, error));
    EXPECT_EQ (error, "cannot open " + page.getFullPathName());
}
} // namespace
