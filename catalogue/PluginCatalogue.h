#pragma once

#include "catalogue/CatalogueEntry.h"
#include "catalogue/ScannerFile.h"
#include "jobs/WorkerThread.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace trelka::plugin
{
// The installed VST3 bundles and the plug-in types inside them, shared by every plug-in browser
// of the process (getCatalogue). A rescan lists the bundles, takes every unchanged one from the
// plug-in cache and queues the others for the thread "Trelka scanner", which examines one bundle
// at a time in a TrelkaScanner process of its own, then stores the result, rewrites the cache
// file and tells the listeners (on the message thread). What the thread touches lives in a
// shared state (see WorkerThread): a thread that does not stop in time is abandoned with it, never
// killed in the middle of a lock or a child process.
class PluginCatalogue : public juce::ChangeBroadcaster,
                        private juce::AsyncUpdater
{
public:
    // For the browser's status line; read without the lock, so only counters for display.
    struct Progress
    {
        bool scanning = false; // from a rescan that queued work until the queue has run empty
        int done = 0;          // bundles stored since the thread was last idle
        int total = 0;         // done plus the bundles still queued
    };

    // Reads the cache file and starts the scan thread. The scanner program and how long it may
    // take per bundle are given for tests; the program uses the defaults.
    explicit PluginCatalogue (juce::File scannerProgram = scannerFile(), int scanTimeOutMs = 30000);

    // Stops a running scan (its scanner is killed, nothing is stored for its bundle) and the
    // thread, waiting for it at most stopTimeOutMs. Message thread.
    ~PluginCatalogue() override;

    // Lists the bundles again, reuses every unchanged result and queues the rest; with force, a
    // bundle that failed before is queued too. Message thread.
    void rescan (bool force);

    // The bundles of the last listing, sorted by name ignoring case. Any thread.
    std::vector<CatalogueEntry> getEntries() const;

    // Empty normally; otherwise why nothing could be scanned (the scanner is missing, or the
    // bench could not run it). Cleared by the next rescan. Any thread.
    juce::String getStatus() const;

    Progress getProgress() const;

    static constexpr int stopTimeOutMs = 10000;

private:
    class Scan;

    void handleAsyncUpdate() override;

    std::shared_ptr<Scan> scan;
    WorkerThread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCatalogue)
};

// The process's catalogue: the live one, or a new one when no browser holds one. Message thread.
std::shared_ptr<PluginCatalogue> getCatalogue();
} // namespace trelka::plugin
