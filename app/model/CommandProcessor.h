#pragma once
// The program's one undo processor: it executes and records every edit, and groups the commands
// of one user action into a transaction, so that one undo step reverses the whole action. Views
// hear through two signals when a batch of changes begins and ends, so that they can hold their
// refreshes until it is complete. No exception leaves it: a command that fails is reported once
// (standard error and the message seam) and leaves no step. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <memory>

class QUndoStack;

namespace oxel::ui::common {

class TransactionCommand;

class LORVEX_APP_API CommandProcessor : public QObject {
    Q_OBJECT

public:
    // Made on first use, destroyed at exit.
    static CommandProcessor& Instance();
    ~CommandProcessor() override;

    // Executes and records command, taking ownership. Inside a transaction only its redo runs (it is
    // already a child of the transaction); otherwise the undo stack runs and keeps it. A command
    // whose redo throws is dropped; inside a transaction the whole transaction is aborted.
    void Push(QUndoCommand* command);
    void Undo();
    void Redo();
    QUndoStack* GetUndoStack() const;

    // Nested pairs share the outermost transaction, whose text names the step.
    void BeginTransaction(const QString& text);
    // An EndTransaction without a Begin is ignored (and logged).
    void EndTransaction();
    // Undoes the commands the open transaction executed, last first, and drops it: no step is
    // recorded, whatever the nesting depth.
    void AbortTransaction();
    bool IsInTransaction() const;
    void SetInTransaction(bool inTransaction);
    TransactionCommand* OpenTransaction() const;

    // While disabled, transactions are ignored and commands are recorded one by one.
    bool IsEnabled() const;
    void SetEnabled(bool enabled);
    // Whether commands that can merge with their predecessor do so.
    bool IsMergeEnabled() const;
    void SetMergeEnabled(bool enabled);

    void NotifyTransactionBegin();
    void NotifyTransactionEnd();

    // For changes that are saved without an undo step: the document counts as modified.
    void MarkModified();

signals:
    void SignalTransactionBegin();
    void SignalTransactionEnd();

private:
    friend class TransactionCommand;
    CommandProcessor();
    void ReportFailure(const char* what, const std::exception& error);

    struct Private;
    std::unique_ptr<Private> m_d;
};

class AbstractCommand;

// The undo step of one user action: it owns the commands made while it was open. They ran one by
// one when they were pushed, so its first redo (the undo stack's, when the transaction closes) does
// nothing.
class TransactionCommand : public QUndoCommand {
public:
    explicit TransactionCommand(const QString& text);
    ~TransactionCommand() override;
    void undo() override;
    void redo() override;

    // The commands that joined it, in the order they were made.
    int JoinedCount() const { return static_cast<int>(m_joined.size()); }
    const QUndoCommand* Joined(int index) const;
    bool HasJoined(const QUndoCommand* command) const;

private:
    friend class AbstractCommand;
    void Join(AbstractCommand* command);
    void Forget(AbstractCommand* command);

    QList<AbstractCommand*> m_joined;
    bool m_firstRedoPending = true;
};

// The commands one step is made of: a transaction's joined commands, else the command's own
// children.
LORVEX_APP_API int ChildCount(const QUndoCommand* command);
LORVEX_APP_API const QUndoCommand* ChildAt(const QUndoCommand* command, int index);

// Opens a transaction for its lifetime. Left by an exception, it aborts the transaction, so the
// document is as it was before the failed action; left normally, it closes it.
class ScopedTransaction {
public:
    LORVEX_APP_API explicit ScopedTransaction(const QString& text);
    LORVEX_APP_API ~ScopedTransaction();
    LORVEX_APP_API ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;
    // Aborts the transaction now; the destructor then closes nothing.
    LORVEX_APP_API void Abort();

private:
    bool m_open = true;
    // Exceptions already in flight when the transaction opened (it may open inside a destructor
    // during unwinding): only a newer one means this transaction's own action failed.
    int m_uncaughtAtOpen = 0;
};

} // namespace oxel::ui::common
