#pragma once
// The base of every undoable edit of a composite shot: the application's model command over the
// shot's composition model. Redo runs the children, then Apply; undo runs Revert, then the
// children last first; no command merges.

#include <composition/CompositionModel.h>

#include <model/ModelCommand.h>

namespace oxel::ui::composition {

using CompositionCommand = common::ModelCommand<CompositionModelPtr>;

} // namespace oxel::ui::composition
