// The process's malloc and thread-pool settings.
#include "common/processmemory.h"

#include <QThreadPool>

#include <algorithm>
#include <malloc.h>

namespace {
// A fixed threshold also stops glibc from raising it after each freed
// picture, which would put the next picture's pixels on the heap, where its
// pages stay resident once freed.
constexpr int MappedAllocationBytes = 256 * 1024;
// One arena for the window's thread and one shared by all others: this
// program's threads rarely allocate at once.
constexpr int MallocArenas = 2;
} // namespace

void limitIdleMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, MappedAllocationBytes);
    mallopt(M_ARENA_MAX, MallocArenas);
#endif
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(IdlePoolThreadMs);
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), MaxPoolThreads));
}
