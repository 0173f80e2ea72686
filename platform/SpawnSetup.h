#pragma once

#include <spawn.h>

namespace trelka
{
// The posix_spawn set-up every child of the bench gets, owned for one call so that every early
// return releases it: /dev/null for its standard streams and no other descriptor of ours, every
// signal unblocked and at its default, and a process group (or a whole session) of its own.
struct SpawnSetup
{
    enum class Detach
    {
        ownGroup,  // a kill of the group reaches whatever the child starts
        ownSession // the child outlives us and never shares our terminal
    };

    SpawnSetup();
    ~SpawnSetup();

    SpawnSetup (const SpawnSetup&) = delete;
    SpawnSetup& operator= (const SpawnSetup&) = delete;

    // False when any part of the set-up was refused; the records must not be used then.
    bool prepare (Detach detach);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};
} // namespace trelka
