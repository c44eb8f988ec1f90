/*
 * Thin wrappers that install, remove and read the census's upload counters for other threads.
 */
#include "LaneUploads.h"

#include "GlCallCensus.h"

namespace benchsupport {

void StartLaneUploadCount() {
    InstallOtherThreadUploadCount();
}

void StopLaneUploadCount() {
    RemoveOtherThreadUploadCount();
}

std::uint64_t LaneUploads() {
    // Relaxed reads are atomic but give no ordering between the two counts.
    return OtherThreadUploads().uploads.load(std::memory_order_relaxed);
}

std::uint64_t LaneTextureAllocations() {
    return OtherThreadUploads().allocations.load(std::memory_order_relaxed);
}

} // namespace benchsupport
