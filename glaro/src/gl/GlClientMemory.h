#pragma once
// The program's memory that GL reads and writes during a call (the pixels an upload takes, the
// pixels a read-back gives, a buffer's data), stated to ThreadSanitizer at the engine's own call.
// The GL driver is not built with the sanitizer and its own calls are left out of its view
// (cmake/tsan-lanes.supp), so without this a lane's upload that races with a writer of its pixels
// would go unseen. Nothing in other builds.

#include <glaro/gl/GlApi.h>

namespace kcore::gl {

// Puts entries over the table's uploads, read-backs and buffer fills that state what each reads
// or writes of the caller's memory, then call the entries they replace.
void StateClientMemory(GlApi& table);

} // namespace kcore::gl
