/*
 * Ties commands to CommandProcessor's open transaction: a command built without a parent becomes
 * its child, and its redo and undo then do nothing until m_pushed is set.
 */
#include <common/AbstractCommand.h>

#include <common/CommandProcessor.h>

namespace oxel::ui::common {
namespace {

QUndoCommand* ParentFor(QUndoCommand* given) {
    return given != nullptr ? given : CommandProcessor::Instance().OpenTransaction();
}

} // namespace

AbstractCommand::AbstractCommand(QUndoCommand* parent)
    : QUndoCommand(ParentFor(parent)),
      m_joinedTransaction(parent == nullptr && CommandProcessor::Instance().OpenTransaction() != nullptr) {}

AbstractCommand::~AbstractCommand() = default;

void AbstractCommand::redo() {
    if (m_joinedTransaction && !m_pushed)
        return;
    QUndoCommand::redo();
    Apply();
    AfterRedo();
}

void AbstractCommand::undo() {
    if (m_joinedTransaction && !m_pushed)
        return;
    // Own change first, then the children: the mirror of redo, which runs the children before
    // Apply.
    Revert();
    QUndoCommand::undo();
    AfterUndo();
}

} // namespace oxel::ui::common
