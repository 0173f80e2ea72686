// A stand-in for a VST3 module that misbehaves while it is opened. One binary is copied into
// bundles of different names; the name of the file it was loaded from chooses what it does when
// the host asks for its factory (or, for "StaticCrash", already when it is loaded):
//   NullWrite, Abort, Throw, StaticCrash  crash while loading
//   ExitZero                               ends the whole process with status 0
//   ExitFour                               ends it at once with 4, the scanner's own code for
//                                          a result it could not write
//   KillSelf                               ends the whole process with SIGKILL
//   Hang                                   never returns
//   anything else                          has no factory: a module that holds no plug-in

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{
std::string moduleName()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&moduleName), &info) == 0 || info.dli_fname == nullptr)
        return {};

    std::string path = info.dli_fname;
    path = path.substr (path.find_last_of ('/') + 1);
    return path.substr (0, path.find ('.'));
}

// The crash is the point: the undefined-behaviour check of a sanitizer build would end the
// process its own way before the fault does.
__attribute__ ((no_sanitize ("null"), noinline)) void nullWrite()
{
    // Volatile at both ends, or the compiler drops the store as one nobody reads.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

struct CrashOnLoad
{
    CrashOnLoad()
    {
        if (moduleName() == "StaticCrash")
            nullWrite();
    }
};

const CrashOnLoad crashOnLoad;
} // namespace

extern "C" __attribute__ ((visibility ("default"))) void* GetPluginFactory()
{
    const auto name = moduleName();

    if (name == "NullWrite")
        nullWrite();
    else if (name == "Abort")
        std::abort();
    else if (name == "Throw")
        throw std::runtime_error ("the factory throws");
    else if (name == "ExitZero")
        std::exit (0);
    else if (name == "ExitFour")
        _exit (4);
    else if (name == "KillSelf")
        raise (SIGKILL);
    else if (name == "Hang")
        for (;;)
            pause();

    return nullptr;
}
