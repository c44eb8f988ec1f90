#pragma once
// The base of every undo command. A command made without a parent while a transaction is open
// joins that transaction (which owns it from then on, and forgets it if the command is destroyed
// first, as when a derived constructor throws); redo runs the children, then the command's own
// Apply, then AfterRedo;
// undo runs Revert, then the children last first, then AfterUndo. A command that joined a
// transaction this way does nothing on undo or redo until it has been pushed, so that one made
// and never pushed is never taken back without having been applied.

#include <settings/LorvexAppApi.h>

#include <QCoreApplication>
#include <QUndoCommand>

#include <utility>

namespace oxel::ui::common {

class TransactionCommand;

class LORVEX_APP_API AbstractCommand : public QUndoCommand {
    Q_DECLARE_TR_FUNCTIONS(AbstractCommand)

public:
    explicit AbstractCommand(QUndoCommand* parent = nullptr);
    ~AbstractCommand() override;

    void undo() override;
    void redo() override;

    // Runs check (which throws on failure) and answers parent, for use in a base-initialiser: a
    // command whose constructor can fail checks before its base is built, so that a refused command
    // never joins the open transaction or its parent.
    template <typename Check> static QUndoCommand* ValidatedParent(Check&& check, QUndoCommand* parent) {
        std::forward<Check>(check)();
        return parent;
    }

protected:
    virtual void Apply() {}
    virtual void Revert() {}
    virtual void AfterRedo() {}
    virtual void AfterUndo() {}

private:
    friend class CommandProcessor;   // marks the command pushed when it runs it
    friend class TransactionCommand; // lets go of the command before it deletes it
    void MarkPushed() { m_pushed = true; }

    TransactionCommand* m_transaction = nullptr;
    bool m_pushed = false;
};

} // namespace oxel::ui::common
