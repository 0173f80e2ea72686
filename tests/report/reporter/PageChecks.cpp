/*
 * Judges an HTML page with outside programs: tidy reads its markup, headless Chromium loads its
 * images or draws it. The checks all go through runProgram, which blocks the calling thread. Both
 * Chromium checks add their own switches to one shared list, and trouble reaches the caller as a
 * text or an invalid image.
 */
#include "PageChecks.h"

namespace trelka::test
{
namespace
{
juce::StringArray chromium (const juce::File& profile)
{
    return { "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile.getFullPathName() };
}

juce::String fileUrl (const juce::File& file)
{
    return juce::URL (file).toString (false);
}
} // namespace

juce::String runProgram (const juce::StringArray& arguments, int& exitCode)
{
    exitCode = -1;
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut))
        return "cannot start " + arguments[0];
    // Read before the wait, because a program that fills its output pipe blocks until someone
    // empties it.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    exitCode = static_cast<int> (process.getExitCode());
    return output;
}

juce::String tidyPage (const juce::File& page, int& exitCode)
{
    return runProgram ({ "tidy", "-q", "-e", page.getFullPathName() }, exitCode);
}

juce::String imagesChromiumLoads (const juce::File& page, const juce::File& profile)
{
    // A copy beside the page, so that its relative image links still hold, which writes what
    // the browser loaded into its title once everything has loaded.
    const auto check = page.getSiblingFile ("check.html");
    // A broken image counts as complete too, with width 0: one good and one broken image give
    // "images:true/1400,true/0". A page without a closing main tag gets no script and ends in the
    // "no result" text.
    const auto text = page.loadFileAsString().replace ("</main>", "<script>window.addEventListener('load', function () {"
                                                                  " document.title = 'images:' + Array.prototype.map.call(document.images,"
                                                                  " function (i) { return i.complete + '/' + i.naturalWidth; }).join(','); });"
                                                                  "</script></main>");
    if (! check.replaceWithText (text))
        return "cannot write " + check.getFullPathName();

    auto arguments = chromium (profile);
    arguments.addArray ({ "--virtual-time-budget=5000", "--dump-dom", fileUrl (check) });
    int exitCode = -1;
    const auto dom = runProgram (arguments, exitCode);
    // Deleted before the result is looked at, so a failed check leaves no copy either.
    check.deleteFile();
    // The dump also holds the script's source, so the match includes the title tag, which only a
    // title that was set can satisfy.
    if (! dom.contains ("<title>images:"))
        return "no result (exit code " + juce::String (exitCode) + "): " + dom.substring (0, 2000);
    return dom.fromFirstOccurrenceOf ("<title>images:", false, false).upToFirstOccurrenceOf ("</title>", false, false);
}

juce::Image chromiumScreenshot (const juce::File& page, const juce::File& profile, int width, int height)
{
    const auto screenshot = profile.getChildFile ("page.png");
    auto arguments = chromium (profile);
    arguments.addArray ({ "--hide-scrollbars", "--window-size=" + juce::String (width) + "," + juce::String (height),
                          "--screenshot=" + screenshot.getFullPathName(), fileUrl (page) });
    int exitCode = -1;
    runProgram (arguments, exitCode);
    return juce::ImageFileFormat::loadFrom (screenshot);
}
} // namespace trelka::test
