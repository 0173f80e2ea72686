#include "platform/OpenDocument.h"

#include "platform/SpawnSetup.h"

#include <cerrno>
#include <sys/wait.h>

#include <string>
#include <thread>

extern char** environ;

namespace trelka
{
bool openInDefaultApplication (const juce::File& file, juce::String& error)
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
        return false;
    }

    // The opener may run for as long as the application it starts; nobody waits for it, but
    // it must not stay a zombie.
    std::thread ([child]
    {
        int status = 0;
        while (waitpid (child, &status, 0) == -1 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}
} // namespace trelka
