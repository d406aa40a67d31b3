#pragma once

#include <sys/types.h>

#include <vector>

// What the kernel says about a running process (0 for the benchmark's own), for the benchmarks
// that report memory and processor time.
namespace ProcessMeter {

// The resident set size in kilobytes (VmRSS), or -1 when the process is gone.
long residentKilobytes(pid_t pid = 0);
// Processor time used so far, user and system, in seconds; -1 when the process is gone.
double processorSeconds(pid_t pid = 0);
// The median of the values (the mean of the middle two for an even count); 0 for none.
double median(std::vector<double> values);

} // namespace ProcessMeter
