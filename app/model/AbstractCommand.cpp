#include <model/AbstractCommand.h>

#include <model/CommandProcessor.h>

namespace oxel::ui::common {

// The transaction keeps its own list instead of being the Qt parent: a Qt child cannot leave its
// parent, so a command whose derived constructor threw would stay listed there after it was freed.
AbstractCommand::AbstractCommand(QUndoCommand* parent)
    : QUndoCommand(parent),
      m_transaction(parent == nullptr ? CommandProcessor::Instance().OpenTransaction() : nullptr) {
    if (m_transaction != nullptr)
        m_transaction->Join(this);
}

AbstractCommand::~AbstractCommand() {
    if (m_transaction != nullptr)
        m_transaction->Forget(this);
}

void AbstractCommand::redo() {
    if (m_transaction != nullptr && !m_pushed)
        return;
    QUndoCommand::redo();
    Apply();
    AfterRedo();
}

void AbstractCommand::undo() {
    if (m_transaction != nullptr && !m_pushed)
        return;
    Revert();
    QUndoCommand::undo();
    AfterUndo();
}

} // namespace oxel::ui::common
