#include "catalogue/Fingerprint.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

namespace trelka::plugin
{
namespace
{
struct Walk
{
    juce::int64 bytes = 0;
    juce::int64 latestMs = 0;
    int files = 0;
    bool cut = false;
    // The folders entered, by device and inode: a link back to one of them is not followed again.
    std::set<std::pair<dev_t, ino_t>> folders;
};

// The file's status through any symbolic links; false when it cannot be had (a dangling link).
bool statusOf (const juce::File& file, struct stat& info)
{
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

// In milliseconds: a rebuild of the same size within one second must still show.
juce::int64 modifiedMs (const struct stat& info)
{
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
}

bool counts (const juce::String& name)
{
    return name != "moduleinfo.json" && ! name.startsWithIgnoreCase ("TrelkaScanner");
}

void count (const struct stat& info, Walk& walk)
{
    ++walk.files;
    walk.bytes += (juce::int64) info.st_size;
    walk.latestMs = std::max (walk.latestMs, modifiedMs (info));
}

void walkFolder (const juce::File& folder, int depth, Walk& walk)
{
    for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (walk.cut)
            return;

        const auto file = item.getFile();
        struct stat info {};
        if (! statusOf (file, info))
            continue;

        if (S_ISDIR (info.st_mode))
        {
            if (! walk.folders.insert ({ info.st_dev, info.st_ino }).second)
                continue;
            if (depth == maximumFingerprintDepth)
                walk.cut = true;
            else
                walkFolder (file, depth + 1, walk);
        }
        else if (counts (file.getFileName()))
        {
            if (walk.files == maximumFingerprintFiles)
                walk.cut = true;
            else
                count (info, walk);
        }
    }
}
} // namespace

juce::String fingerprint (const juce::File& bundle)
{
    Walk walk;
    struct stat info {};

    if (bundle.isDirectory())
    {
        const auto contents = bundle.getChildFile ("Contents");
        if (statusOf (contents, info) && S_ISDIR (info.st_mode))
        {
            walk.folders.insert ({ info.st_dev, info.st_ino });
            walkFolder (contents, 0, walk);
        }
    }
    else if (statusOf (bundle, info))
    {
        count (info, walk);
    }

    return juce::String (walk.bytes) + "/" + juce::String (walk.latestMs) + (walk.cut ? "+" : "");
}
} // namespace trelka::plugin
