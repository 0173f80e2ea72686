#pragma once

#include "catalogue/ScannerFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace trelka::plugin
{
// How one bundle is scanned. The catalogue's scan thread fills in its exit flag and a way to
// store the missing-scanner status under its own lock.
struct BundleScanOptions
{
    juce::File scanner = scannerFile();

    // Where the scanner's output file is made.
    juce::File temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // A scanner still running after this long is killed and the bundle counts as hanging.
    int timeOutMs = 30000;

    // Polled every 50 ms while the scanner runs; true kills it and ends the scan as "stopped".
    std::function<bool()> shouldStop = [] { return false; };

    // Receives the catalogue-wide status text when the scanner program is missing.
    std::function<void (const juce::String&)> reportStatus = [] (const juce::String&) {};
};

// Runs the scanner program on one bundle, in a process of its own, and waits for it.
//
// True: at least one description was appended and problem is untouched. Only VST3 types whose
// file is this bundle count. False: nothing was appended and problem holds a short lower-case
// text for the cache and the browser, or stays empty when the scanner program is missing
// (reportStatus was then told why). Whatever happens, the scanner process and its output file
// are gone when this returns.
bool scanBundle (const juce::File& bundle,
                 std::vector<juce::PluginDescription>& descriptions,
                 juce::String& problem,
                 const BundleScanOptions& options = {});

// The problem text for a scanner that ended with the given exit code without a usable result:
// 2 means the bundle holds no plug-in, 4 that the scanner could not write its result (a fault on
// the bench's side, not the plug-in's), any other code a crash (a death by signal reads
// 128 + the signal, in hexadecimal like every code). `endedWhileOpening`: the scanner's output
// is still the empty file it makes before it opens the bundle, so the bundle's module ended the
// process, and whatever code it chose (a 4 included) reads as a crash.
juce::String problemForExitCode (int exitCode, bool endedWhileOpening = false);

// True for the problems that are the bench's own fault, not the plug-in's: the scanner does not
// start, has no temporary folder to write into, or could not write its result. They say
// nothing about the bundle, so they are never stored with it.
bool isBenchProblem (const juce::String& problem);
} // namespace trelka::plugin
