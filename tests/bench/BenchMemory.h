// The peak resident memory a benchmark takes, from /proc/self/status.
#pragma once

#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <string>

// A kilobyte figure of /proc/self/status, such as "VmRSS" or "VmHWM".
inline double statusKilobytes(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    }
    throw std::runtime_error(field + " is not in /proc/self/status");
}

// The growth of the process's peak resident memory from where it starts: the heap the previous
// benchmarks left is handed back first, and the peak is reset to the memory in use now.
class PeakMemory
{
public:
    PeakMemory()
    {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = statusKilobytes("VmRSS");
    }
    double megabytes() const { return (statusKilobytes("VmHWM") - m_start) / 1024.0; }

private:
    double m_start = 0;
};
