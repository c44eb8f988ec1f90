#pragma once
// The start of the render engine's GL table, declared apart from the table itself: GlApi.h brings
// GLEW, which clashes with Qt's GL headers, and a file that uses those only needs to start the
// table.

#include <glaro/GlaroApi.h>

namespace kcore::gl {

// Initialises GLEW on the context current on this thread and fills the table, with the state
// record's entries (GlStateRecord.h) over the functions they track. The table is filled by the
// first call only; a later call (another engine, another thread) only makes the state record forget
// what it knew of this thread's context, so entries a caller has put over the table stay.
// Throws std::runtime_error with GLEW's reason when no context is current or GLEW refuses it.
GLARO_API void InitialiseGl();

} // namespace kcore::gl
