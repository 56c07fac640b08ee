// Resident memory of this process, from /proc/self/status.
#pragma once

#include <fstream>
#include <string>

// A "VmRSS:"-style field of /proc/self/status in KiB, or -1.
inline long StatusKiB(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Lowers the peak (VmHWM) to the current resident size, so that a later
// VmHWM is the peak of what ran in between. False when the kernel refuses.
inline bool ResetPeakRss()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}
