#include "catalogue/Fingerprint.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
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

struct FolderCloser
{
    void operator() (DIR* folder) const { closedir (folder); }
};

// In milliseconds: a rebuild of the same size within one second must still show.
juce::int64 modifiedMs (const struct stat& info)
{
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
}

bool counts (const char* name)
{
    constexpr const char* scanner = "TrelkaScanner";
    return std::strcmp (name, "moduleinfo.json") != 0 && strncasecmp (name, scanner, std::strlen (scanner)) != 0;
}

void count (const struct stat& info, Walk& walk)
{
    ++walk.files;
    walk.bytes += (juce::int64) info.st_size;
    walk.latestMs = std::max (walk.latestMs, modifiedMs (info));
}

// Straight on the system's calls: the catalogue fingerprints every cached bundle on the message
// thread, and one status read per entry is all a fingerprint needs.
void walkFolder (const std::string& path, int depth, Walk& walk)
{
    const std::unique_ptr<DIR, FolderCloser> folder (opendir (path.c_str()));
    if (folder == nullptr)
        return;

    while (const dirent* item = readdir (folder.get()))
    {
        if (walk.cut)
            return;
        if (std::strcmp (item->d_name, ".") == 0 || std::strcmp (item->d_name, "..") == 0)
            continue;

        // Through symbolic links; a dangling one has no status and counts for nothing.
        const auto child = path + "/" + item->d_name;
        struct stat info {};
        if (::stat (child.c_str(), &info) != 0)
            continue;

        if (S_ISDIR (info.st_mode))
        {
            if (! walk.folders.insert ({ info.st_dev, info.st_ino }).second)
                continue;
            if (depth == maximumFingerprintDepth)
                walk.cut = true;
            else
                walkFolder (child, depth + 1, walk);
        }
        else if (counts (item->d_name))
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
    const auto path = bundle.getFullPathName().toStdString();

    if (::stat (path.c_str(), &info) == 0)
    {
        if (! S_ISDIR (info.st_mode))
        {
            count (info, walk);
        }
        else
        {
            const auto contents = path + "/Contents";
            if (::stat (contents.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
            {
                walk.folders.insert ({ info.st_dev, info.st_ino });
                walkFolder (contents, 0, walk);
            }
        }
    }

    return juce::String (walk.bytes) + "/" + juce::String (walk.latestMs) + (walk.cut ? "+" : "");
}
} // namespace trelka::plugin
