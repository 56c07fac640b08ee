// Takes the place of the C library's fsync() and fdatasync() in the test
// program that includes it (in one file): counts the calls by the thread that
// made them, the program's main thread (the window's) or another, and makes
// each take SyncProbe::delayMs first, as a busy disk, a USB stick or a
// network home folder would. The calls then go to the system as before.
#pragma once

#include <atomic>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

namespace SyncProbe {
inline std::atomic<int> delayMs {0};
inline std::atomic<int> onMainThread {0};
inline std::atomic<int> onOtherThreads {0};
inline std::atomic<int> inFlight {0}; // calls under way

inline void record()
{
    // The main thread's id is the process's.
    if (::gettid() == ::getpid())
        onMainThread.fetch_add(1);
    else
        onOtherThreads.fetch_add(1);
    if (const int ms = delayMs.load(); ms > 0) {
        timespec wait {ms / 1000, long(ms % 1000) * 1000000};
        while (::nanosleep(&wait, &wait) != 0) { }
    }
}

inline void reset()
{
    onMainThread = 0;
    onOtherThreads = 0;
}
} // namespace SyncProbe

extern "C" int fsync(int fd)
{
    ++SyncProbe::inFlight;
    SyncProbe::record();
    const int result = int(::syscall(SYS_fsync, fd));
    --SyncProbe::inFlight;
    return result;
}

extern "C" int fdatasync(int fd)
{
    ++SyncProbe::inFlight;
    SyncProbe::record();
    const int result = int(::syscall(SYS_fdatasync, fd));
    --SyncProbe::inFlight;
    return result;
}
