#pragma once

#include <exception>

namespace trelka
{
// Implemented by the workers that run measurements; devices ask it between blocks.
// Implementations read only atomic flags: it is called while other threads change them.
class JobControl
{
public:
    virtual ~JobControl() = default;
    virtual bool isCancelled() const = 0;
};

// Thrown when a job is cancelled. It is not an error: analysers let it pass, and only the job
// loops catch it and drop the partial work.
struct Cancelled : std::exception
{
    const char* what() const noexcept override { return "measurement cancelled"; }
};
} // namespace trelka
