#include "catalogue/PluginCatalogue.h"

#include "catalogue/BundleScan.h"
#include "catalogue/Fingerprint.h"
#include "catalogue/PluginCache.h"
#include "platform/Vst3Bundles.h"

#include <algorithm>

namespace trelka::plugin
{
namespace
{
constexpr int idleWakeMs = 500;
constexpr int stopTimeOutMs = 10000;
} // namespace

PluginCatalogue::PluginCatalogue (juce::File scannerProgram, int scanTimeOutMs)
    : juce::Thread ("Trelka scanner"), scanner (std::move (scannerProgram)), timeOutMs (scanTimeOutMs)
{
    cache = readCache (cacheFile());
    startThread (juce::Thread::Priority::low);
}

PluginCatalogue::~PluginCatalogue()
{
    cancelPendingUpdate();
    signalThreadShouldExit();
    wake.signal();
    stopThread (stopTimeOutMs);
    // The thread may have asked for one more update on its way out.
    cancelPendingUpdate();
}

void PluginCatalogue::rescan (bool force)
{
    {
        const juce::ScopedLock hold (lock);
        status.clear();

        std::vector<CatalogueEntry> listed;
        juce::Array<juce::File> toScan;
        for (const auto& bundle : findVst3Bundles())
        {
            const auto record = cache.find (bundle.getFullPathName());
            if (record != cache.end() && record->second.fingerprint == fingerprint (bundle)
                && ! (force && record->second.entry.state == CatalogueEntry::failed))
            {
                listed.push_back (record->second.entry);
                continue;
            }

            listed.push_back (listedEntry (bundle));
            toScan.add (bundle);
        }

        std::stable_sort (listed.begin(), listed.end(), [] (const CatalogueEntry& a, const CatalogueEntry& b)
                          { return a.name.compareIgnoreCase (b.name) < 0; });
        entries = std::move (listed);

        // juce::File compares whole paths with their case: a.vst3 and A.vst3 are two bundles.
        for (const auto& bundle : toScan)
            queue.addIfNotAlreadyThere (bundle);

        total = queue.size() + done;
        if (! queue.isEmpty())
            scanning = true;
    }

    wake.signal();
    sendChangeMessage();
}

std::vector<CatalogueEntry> PluginCatalogue::getEntries() const
{
    const juce::ScopedLock hold (lock);
    return entries;
}

juce::String PluginCatalogue::getStatus() const
{
    const juce::ScopedLock hold (lock);
    return status;
}

PluginCatalogue::Progress PluginCatalogue::getProgress() const
{
    return { scanning.load(), done.load(), total.load() };
}

void PluginCatalogue::run()
{
    while (! threadShouldExit())
    {
        juce::File bundle;
        if (takeNextBundle (bundle))
            scanNext (bundle);
        else
            wake.wait (idleWakeMs);
    }
}

bool PluginCatalogue::takeNextBundle (juce::File& bundle)
{
    const juce::ScopedLock hold (lock);
    if (! queue.isEmpty())
    {
        bundle = queue.removeAndReturn (0);
        return true;
    }

    if (scanning.exchange (false))
    {
        done = 0;
        total = 0;
        triggerAsyncUpdate();
    }
    return false;
}

void PluginCatalogue::scanNext (const juce::File& bundle)
{
    auto entry = listedEntry (bundle);

    BundleScanOptions options;
    options.scanner = scanner;
    options.timeOutMs = timeOutMs;
    options.shouldStop = [this] { return threadShouldExit(); };
    options.reportStatus = [this] (const juce::String& text)
    {
        const juce::ScopedLock hold (lock);
        status = text;
    };

    std::vector<juce::PluginDescription> found;
    juce::String problem;
    const bool scannedIt = scanBundle (bundle, found, problem, options);

    // Nothing learned about the bundle (a stop, or a scanner that is missing or could not do
    // its work): every queued bundle stays listed, and the next rescan queues them again.
    if (threadShouldExit() || (! scannedIt && (problem.isEmpty() || isBenchProblem (problem))))
    {
        const juce::ScopedLock hold (lock);
        queue.clear();
        if (isBenchProblem (problem))
            status = problem;
        return;
    }

    if (scannedIt)
    {
        entry.state = CatalogueEntry::scanned;
        entry.name = found.front().name;
        entry.vendor = found.front().manufacturerName;
        entry.descriptions = std::move (found);
    }
    else
    {
        entry.state = CatalogueEntry::failed;
        entry.problem = problem;
    }

    store (entry);
    ++done;
    saveCache();
    triggerAsyncUpdate();
}

void PluginCatalogue::store (const CatalogueEntry& entry)
{
    const juce::ScopedLock hold (lock);
    // Taken after the scan, so a change made while the scanner ran shows at the next rescan.
    cache[entry.bundle.getFullPathName()] = { fingerprint (entry.bundle), entry };
    for (auto& listed : entries)
        if (listed.bundle == entry.bundle)
            listed = entry;
}

void PluginCatalogue::saveCache()
{
    std::unique_ptr<juce::XmlElement> document;
    {
        const juce::ScopedLock hold (lock);
        document = cacheDocument (cache);
    }
    // A cache that cannot be written only costs a rescan next time; this run keeps its memory.
    writeCache (*document, cacheFile());
}

void PluginCatalogue::handleAsyncUpdate()
{
    sendChangeMessage();
}

std::shared_ptr<PluginCatalogue> getCatalogue()
{
    static juce::SpinLock guard;
    static std::weak_ptr<PluginCatalogue> current;

    const juce::SpinLock::ScopedLockType hold (guard);
    if (auto live = current.lock())
        return live;

    auto made = std::make_shared<PluginCatalogue>();
    current = made;
    return made;
}
} // namespace trelka::plugin
