#pragma once
// The source pictures the viewer's render lane uploads while a drag runs, counted on the lane's
// thread alone (GlCallCensus.h's count of other threads). A file of its own: the engine's GL header
// cannot share a file with Qt's.

#include <cstdint>

namespace benchsupport {

// Start on the program's thread while the lane is made and idle (every engine made fills the GL
// table afresh, which drops the count's entries); stop while it is idle again.
void StartLaneUploadCount();
void StopLaneUploadCount();
// Uploads since the start, and the textures made without pixels (a canvas, a pool's target).
std::uint64_t LaneUploads();
std::uint64_t LaneTextureAllocations();

} // namespace benchsupport
