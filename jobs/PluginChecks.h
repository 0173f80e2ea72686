#pragma once

#include "jobs/Inspection.h"
#include "jobs/InspectionJob.h"

#include <vector>

namespace trelka::plugin
{
// The instances the checks need: 0, 1 and 4 with slot A's settings, 2 restored from what 0
// saved, 3 rendering offline, 5 for the plug-in's memory (and, where it can hold the slot's
// settings by its parameter values alone, for hearing whether its state restores them).
inline constexpr int checkInstances = 6;

// The eleven automatic checks on the job's instances, at the job's rate and block size: always
// eleven lines in a fixed order. A comparison that fails is made again on fresh instances, which
// the job asks for. Throws Cancelled when the job is cancelled; any other exception of the
// plug-in ends the job.
std::vector<CheckLine> runChecks (InspectionJob& job);
} // namespace trelka::plugin
