#pragma once

#include <memory>

namespace trelka::plugin
{
// Gives up ownership of something a thread stuck inside a plug-in may still use (the instance
// itself, or what that thread works with): it is never released or deleted, a deliberate leak
// for the rest of the process, so the thread finds it intact if it ever comes back.
template <typename Type>
void abandon (std::unique_ptr<Type>& owner)
{
    [[maybe_unused]] auto* leaked = owner.release();
}
} // namespace trelka::plugin
