#pragma once
// The process's resident memory as the kernel counts it, for tests that bound what hostile input
// may take.

#include <fstream>
#include <string>

namespace ql::test {

// A line of /proc/self/status in megabytes ("VmRSS:", "VmHWM:"); -1 when missing.
inline long statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size())) / 1024;
    return -1;
}

// The process's resident high-water mark from here on: the kernel's mark is reset first.
class PeakMemory {
  public:
    PeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
    long megabytes() const { return statusMegabytes("VmHWM:"); }
};

} // namespace ql::test
