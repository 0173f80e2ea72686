#pragma once

#include "engine/JobControl.h"

#include <functional>

namespace trelka::plugin
{
// Runs `function` on the message thread for a worker and waits for it. A call that has started
// always runs to its end and is waited for; a call still queued when the job is cancelled is
// given up (it never runs) and the worker leaves with Cancelled within about 20 ms. Whatever the
// function throws is rethrown here, on the worker. On the message thread itself the function
// simply runs, cancelled or not.
void onMessageThread (const trelka::JobControl& job, std::function<void()> function);
} // namespace trelka::plugin
