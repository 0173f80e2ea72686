#include "platform/SpawnSetup.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace trelka
{
SpawnSetup::SpawnSetup()
{
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);
}

SpawnSetup::~SpawnSetup()
{
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
}

bool SpawnSetup::prepare (Detach detach)
{
    // The child must not hold our pipes, sockets or files open, nor write into our console.
    if (posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0
        || posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0
        || posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0
        || posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) != 0)
        return false;

    // A clean signal state: nothing blocked and every handler at its default, whatever this
    // process changed.
    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (detach == Detach::ownGroup)
    {
        if (posix_spawnattr_setpgroup (&attributes, 0) != 0)
            return false;
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    else
    {
        flags |= POSIX_SPAWN_SETSID; // a session leader leads its own group too
    }

    return posix_spawnattr_setsigmask (&attributes, &noSignals) == 0
        && posix_spawnattr_setsigdefault (&attributes, &allSignals) == 0
        && posix_spawnattr_setflags (&attributes, flags) == 0;
}
} // namespace trelka
