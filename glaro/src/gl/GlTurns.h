#pragma once
// The entries of the table that take the GL turn (GlTurn.h) around the entries they replace.

#include <glaro/gl/GlApi.h>

namespace kcore::gl {

// Keeps the table's entries as those the turns call (GlUnderTurns) and puts over each one an entry
// that takes the turn and calls it. Once only.
void TakeTurns(GlApi& table);

} // namespace kcore::gl
