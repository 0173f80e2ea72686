#pragma once

#include "engine/ProbeSequence.h"

namespace trelka::test
{
// The sequence at 48 kHz, built once for all probe tests: building runs the whole measurement
// list.
inline const ProbeSequence& probeSequence48k()
{
    static const ProbeSequence sequence = buildProbeSequence (48000.0);
    return sequence;
}
} // namespace trelka::test
