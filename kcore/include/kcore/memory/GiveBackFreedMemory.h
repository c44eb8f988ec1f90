#pragma once
// Giving back to the system what a job's threads freed, once the job is done with it.

#include <malloc.h>

namespace kcore::memory {

// A decoder's frame threads, a lane's workers and an engine allocate from heaps of their own; what
// they free stays resident there, below whatever is still held at each heap's top, until the
// allocator is told to give it back. Call it when a job that held a lot has ended (a decoder
// released, an export's placements done with), never per frame: it walks every heap.
inline void GiveBackFreedMemory() {
    malloc_trim(0);
}

} // namespace kcore::memory
