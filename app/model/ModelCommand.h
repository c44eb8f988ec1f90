#pragma once
// The base of the undo commands that edit the document behind one user-interface model: an
// AbstractCommand that keeps the model alive and reaches it through Model(). Redo runs the children
// first, then Apply; undo runs Revert, then the children last first. No command merges.
//
// A command whose constructor can fail does every check before this base is built, so that a
// failed command never joins the open transaction: the derived constructor hands its checks to
// ValidatedParent inside its base-initialiser.

#include <model/AbstractCommand.h>

#include <utility>

namespace oxel::ui::common {

template <typename ModelPtr> class ModelCommand : public AbstractCommand {
public:
    ModelCommand(const ModelPtr& model, QUndoCommand* parent) : AbstractCommand(parent), m_model(model) {}
    ~ModelCommand() override = default;

    const ModelPtr& Model() const { return m_model; }

private:
    ModelPtr m_model;
};

} // namespace oxel::ui::common
