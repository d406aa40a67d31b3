/*
 * Reads a process's /proc entries, status for resident memory and stat for processor time, and
 * computes medians of samples. A pid of 0 selects /proc/self.
 */
#include "ProcessMeter.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace ProcessMeter {

namespace {

std::string procFile(pid_t pid, const char* name)
{
    return (pid == 0 ? std::string("/proc/self/") : "/proc/" + std::to_string(pid) + "/") + name;
}

} // namespace

long residentKilobytes(pid_t pid)
{
    std::ifstream status(procFile(pid, "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The figure after "VmRSS:" is padded with blanks and followed by " kB"; stol skips
            // the blanks and stops at the unit, so "VmRSS:    12345 kB" gives 12345.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

double processorSeconds(pid_t pid)
{
    std::ifstream stat(procFile(pid, "stat"));
    std::string text;
    if (!std::getline(stat, text)) {
        return -1;
    }
    // The command name in parentheses may hold spaces; the fields after it are fixed: utime and
    // stime are the 12th and 13th after the closing parenthesis.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) {
            user = std::stoull(field);
        } else if (i == 13) {
            system = std::stoull(field);
        }
    }
    // stat counts clock ticks, so 250 ticks at 100 ticks per second give 2.5 s.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// values is taken by copy, so sorting it leaves the caller's vector unchanged.
double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // With {3, 1, 2, 4}, sorting gives {1, 2, 3, 4} and middle is 2, so the result is (2 + 3) / 2
    // = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace ProcessMeter
