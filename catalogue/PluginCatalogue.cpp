#include "catalogue/PluginCatalogue.h"

#include "catalogue/BundleScan.h"
#include "catalogue/Fingerprint.h"
#include "catalogue/PluginCache.h"
#include "platform/Vst3Bundles.h"

#include <algorithm>
#include <atomic>

namespace trelka::plugin
{
namespace
{
constexpr int idleWakeMs = 500;
} // namespace

// What the scan thread touches, shared with the catalogue. The thread tells the catalogue about
// its progress through `owner`, which the catalogue withdraws before it goes.
class PluginCatalogue::Scan final : public WorkerThread::State
{
public:
    Scan (juce::File scannerProgram, int scanTimeOutMs, juce::AsyncUpdater& ownerToTell)
        : scanner (std::move (scannerProgram)), timeOutMs (scanTimeOutMs), cache (readCache (cacheFile())), owner (&ownerToTell)
    {
    }

    void step() override
    {
        juce::File bundle;
        while (! threadShouldExit() && takeNextBundle (bundle))
            scanNext (bundle);
    }

    // Message thread, before the catalogue goes: the thread tells nobody from now on.
    void forgetOwner()
    {
        const juce::ScopedLock hold (ownerLock);
        owner = nullptr;
    }

    const juce::File scanner;
    const int timeOutMs;

    juce::CriticalSection lock; // guards entries, cache, queue and status
    CacheMap cache;
    std::vector<CatalogueEntry> entries;
    juce::Array<juce::File> queue;
    juce::String status;

    std::atomic<bool> scanning { false };
    std::atomic<int> done { 0 };
    std::atomic<int> total { 0 };

private:
    void tellOwner()
    {
        const juce::ScopedLock hold (ownerLock);
        if (owner != nullptr)
            owner->triggerAsyncUpdate();
    }

    bool takeNextBundle (juce::File& bundle)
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
            tellOwner();
        }
        return false;
    }

    void scanNext (const juce::File& bundle)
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
        tellOwner();
    }

    void store (const CatalogueEntry& entry)
    {
        const juce::ScopedLock hold (lock);
        // Taken after the scan, so a change made while the scanner ran shows at the next rescan.
        cache[entry.bundle.getFullPathName()] = { fingerprint (entry.bundle), entry };
        for (auto& listed : entries)
            if (listed.bundle == entry.bundle)
                listed = entry;
    }

    void saveCache()
    {
        std::unique_ptr<juce::XmlElement> document;
        {
            const juce::ScopedLock hold (lock);
            document = cacheDocument (cache);
        }
        // A cache that cannot be written only costs a rescan next time; this run keeps its memory.
        writeCache (*document, cacheFile());
    }

    juce::CriticalSection ownerLock; // guards owner
    juce::AsyncUpdater* owner;
};

PluginCatalogue::PluginCatalogue (juce::File scannerProgram, int scanTimeOutMs)
    : scan (std::make_shared<Scan> (std::move (scannerProgram), scanTimeOutMs, static_cast<juce::AsyncUpdater&> (*this))),
      thread ("Trelka scanner", idleWakeMs, stopTimeOutMs, scan)
{
}

PluginCatalogue::~PluginCatalogue()
{
    scan->forgetOwner();
    cancelPendingUpdate();
    thread.stop();
}

void PluginCatalogue::rescan (bool force)
{
    {
        const juce::ScopedLock hold (scan->lock);
        scan->status.clear();

        std::vector<CatalogueEntry> listed;
        juce::Array<juce::File> toScan;
        for (const auto& bundle : findVst3Bundles())
        {
            const auto record = scan->cache.find (bundle.getFullPathName());
            if (record != scan->cache.end() && record->second.fingerprint == fingerprint (bundle)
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
        scan->entries = std::move (listed);

        // juce::File compares whole paths with their case: a.vst3 and A.vst3 are two bundles.
        for (const auto& bundle : toScan)
            scan->queue.addIfNotAlreadyThere (bundle);

        scan->total = scan->queue.size() + scan->done;
        if (! scan->queue.isEmpty())
            scan->scanning = true;
    }

    scan->wake();
    sendChangeMessage();
}

std::vector<CatalogueEntry> PluginCatalogue::getEntries() const
{
    const juce::ScopedLock hold (scan->lock);
    return scan->entries;
}

juce::String PluginCatalogue::getStatus() const
{
    const juce::ScopedLock hold (scan->lock);
    return scan->status;
}

PluginCatalogue::Progress PluginCatalogue::getProgress() const
{
    return { scan->scanning.load(), scan->done.load(), scan->total.load() };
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
