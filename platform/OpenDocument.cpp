#include "platform/OpenDocument.h"

#include "platform/SpawnSetup.h"

#include <cerrno>
#include <sys/wait.h>

#include <string>
#include <thread>

extern char** environ;

namespace trelka
{
std::shared_ptr<const DocumentOpening> openInDefaultApplication (const juce::File& file, juce::String& error)
{
    std::string program = "xdg-open";
    auto path = file.getFullPathName().toStdString();
    char* argv[] = { program.data(), path.data(), nullptr };

    SpawnSetup setup;
    pid_t child = -1;
    if (! setup.prepare (SpawnSetup::Detach::ownSession)
        || posix_spawnp (&child, argv[0], &setup.actions, &setup.attributes, argv, environ) != 0)
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }

    // The opener may run for as long as the application it starts; nobody waits for it, but
    // it must not stay a zombie, and how it ended is news for the caller.
    auto opening = std::make_shared<DocumentOpening>();
    std::thread ([child, opening]
    {
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = waitpid (child, &status, 0)) == -1 && errno == EINTR)
        {
        }
        opening->finish (reaped == child && WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }).detach();
    return opening;
}
} // namespace trelka
