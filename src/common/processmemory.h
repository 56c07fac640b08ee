// How the process holds memory it no longer uses: given back to the system
// rather than kept for later, and few idle threads.
#pragma once

// How long an idle thread of Qt's global pool stays. Qt scales and converts
// large images on that pool; each of its threads keeps a stack and a malloc
// arena for as long as it waits.
inline constexpr int IdlePoolThreadMs = 1000;
// The most threads Qt's global pool runs at once. Beyond a few, a picture's
// scaling gains little, while each thread costs its memory.
inline constexpr int MaxPoolThreads = 4;

// Settings for the whole process, made once at start before any other thread
// runs: large allocations (pictures, decode buffers) always mapped on their
// own and unmapped when freed, two malloc arenas for all threads, and the
// global pool's limits above. Safe to call under a sanitizer, whose
// allocator ignores the malloc settings.
void limitIdleMemory();
