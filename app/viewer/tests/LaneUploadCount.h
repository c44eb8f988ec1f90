#pragma once
// The texture uploads (pixels handed to GL) made on threads other than the one that starts the
// count, through the engine's GL table: on a viewer whose pane renders on its lane, those are the
// lane's. A file of its own: the engine's GL header cannot share a file with Qt's.

#include <cstdint>
#include <utility>
#include <vector>

namespace viewertest {

// Start on the program's thread while the lane is idle and its engine made (every engine made fills
// the GL table afresh, which drops the count's entries); stop while it is idle again. Stopping what
// was never started leaves the table as it is.
void StartLaneUploadCount();
void StopLaneUploadCount();
std::uint64_t LaneUploads();
// The width and height of each of those uploads, in the order made (the last 4096).
std::vector<std::pair<int, int>> LaneUploadSizes();

} // namespace viewertest
