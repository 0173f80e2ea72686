// A child for the process-layer tests. It does what its arguments say:
//   exit N          ends with status N
//   signal N        ends by signal N (no core dump)
//   hang            waits forever
//   hang-family F   starts a grandchild that waits forever, writes its id to F, waits forever
//   describe F      writes its open descriptors (with their targets), its process id, process
//                   group and session to F, one "name value" line each, and ends with status 0

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
[[noreturn]] void waitForever()
{
    for (;;)
        pause();
}

int describe (const char* path)
{
    std::vector<std::string> lines;

    DIR* folder = opendir ("/proc/self/fd");
    if (folder == nullptr)
        return 1;

    while (const dirent* entry = readdir (folder))
    {
        const int fd = std::atoi (entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd (folder))
            continue;

        char target[4096] {};
        const auto link = std::string ("/proc/self/fd/") + entry->d_name;
        if (readlink (link.c_str(), target, sizeof (target) - 1) < 0)
            std::strcpy (target, "?");

        lines.push_back ("fd " + std::to_string (fd) + " " + target);
    }
    closedir (folder);

    lines.push_back ("pid " + std::to_string (getpid()));
    lines.push_back ("pgid " + std::to_string (getpgrp()));
    lines.push_back ("sid " + std::to_string (getsid (0)));

    FILE* out = std::fopen (path, "w");
    if (out == nullptr)
        return 1;

    for (const auto& line : lines)
        std::fprintf (out, "%s\n", line.c_str());

    return std::fclose (out) == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
        return 100;

    const std::string mode = argv[1];

    if (mode == "exit" && argc > 2)
        return std::atoi (argv[2]);

    if (mode == "signal" && argc > 2)
    {
        const rlimit noCore { 0, 0 };
        setrlimit (RLIMIT_CORE, &noCore);
        std::signal (std::atoi (argv[2]), SIG_DFL);
        std::raise (std::atoi (argv[2]));
        return 101;
    }

    if (mode == "hang")
        waitForever();

    if (mode == "hang-family" && argc > 2)
    {
        const pid_t grandchild = fork();
        if (grandchild == 0)
            waitForever();

        FILE* out = std::fopen (argv[2], "w");
        if (out == nullptr)
            return 102;
        std::fprintf (out, "%d\n", (int) grandchild);
        std::fclose (out);
        waitForever();
    }

    if (mode == "describe" && argc > 2)
        return describe (argv[2]);

    return 100;
}
