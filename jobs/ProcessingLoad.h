#pragma once

#include "jobs/Inspection.h"
#include "jobs/InspectionJob.h"

#include <vector>

namespace trelka::plugin
{
// The processing-load table of the job's instance 0: one second of noise at 44.1, 48 and 96 kHz
// (and the job's own rate when it is none of those), each in blocks of 32 to 2048 samples, as
// percentages of real time; rows ascending by rate. The instance is left prepared at the job's
// rate and block size. Throws Cancelled when the job is cancelled.
std::vector<LoadRow> measureLoad (InspectionJob& job);

// The rates of the table for a job at this rate, ascending.
std::vector<double> loadRates (double jobRate);

// Load figures of one row entry from each block's processing time (seconds): blocks of
// `blockSize` samples, `length` samples in all, at `sampleRate`. Appends to the row.
void addLoadEntry (LoadRow& row, int blockSize, std::vector<double> blockTimes, int length, double sampleRate);
} // namespace trelka::plugin
