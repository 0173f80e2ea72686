#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trelka::test
{
// Sets a file's modification time to the millisecond (JUCE's own setter works in whole seconds
// on this platform). False when the file is missing.
inline bool setModifiedMs (const juce::File& file, juce::int64 ms)
{
    const timespec times[2] = { { 0, UTIME_OMIT }, { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000 } };
    return utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) == 0;
}

// Writes the bytes at the end of the file, or over its start, in place: the same file, so only
// its size or its time can tell the change.
inline bool writeInPlace (const juce::File& file, const juce::String& bytes, bool append)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | (append ? O_APPEND : 0));
    if (fd < 0)
        return false;
    const auto size = bytes.getNumBytesAsUTF8();
    const bool written = ::write (fd, bytes.toRawUTF8(), size) == (ssize_t) size;
    return ::close (fd) == 0 && written;
}
} // namespace trelka::test
