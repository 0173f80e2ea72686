#pragma once

namespace trelka::plugin
{
// Lets the calling thread compute with denormal numbers for the scope's life: flush-to-zero and
// denormals-are-zero off, the previous floating-point mode put back at the end. JUCE 7 keeps its
// own status-register helpers private, and ScopedNoDenormals only switches the other way.
class ScopedDenormalsAllowed
{
public:
    ScopedDenormalsAllowed() noexcept;
    ~ScopedDenormalsAllowed() noexcept;

    ScopedDenormalsAllowed (const ScopedDenormalsAllowed&) = delete;
    ScopedDenormalsAllowed& operator= (const ScopedDenormalsAllowed&) = delete;

private:
    unsigned int previous = 0;
};
} // namespace trelka::plugin
