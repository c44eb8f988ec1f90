#pragma once
// The start of the render engine's GL table, declared apart from the table itself: GlApi.h brings
// GLEW, which clashes with Qt's GL headers, and a file that uses those only needs to start the
// table.

#include <glaro/GlaroApi.h>

namespace kcore::gl {

// Initialises GLEW on the context current on this thread and fills the table, with the state
// record's entries (GlStateRecord.h) over the functions they track. Safe to call again.
// Throws std::runtime_error with GLEW's reason when no context is current or GLEW refuses it.
GLARO_API void InitialiseGl();

} // namespace kcore::gl
