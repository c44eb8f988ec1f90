#pragma once
// The base of every undoable edit of the editor sequence: the application's model command over the
// sequence's user-interface model, which it keeps alive. Redo runs the children in the order they
// were made, then Apply; undo runs Revert, then the children last first; no command merges (id -1).
// A command gathers in its constructor everything its apply and revert need, and checks there what
// can fail, so that a failed command never joins the open transaction.

#include <sequence/SequenceModel.h>

#include <model/ModelCommand.h>

namespace oxel::ui::sequence {

using SequenceModelCmd = common::ModelCommand<SequenceModelPtr>;

} // namespace oxel::ui::sequence
