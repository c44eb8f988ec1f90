#include <model/CommandProcessor.h>

#include <model/AbstractCommand.h>
#include <model/ApplicationMessage.h>

#include <QApplication>
#include <QList>
#include <QUndoStack>

#include <algorithm>
#include <exception>
#include <utility>

namespace oxel::ui::common {
namespace {} // namespace

struct CommandProcessor::Private {
    bool enabled = true;
    bool mergeEnabled = true;
    bool inTransaction = false;
    std::unique_ptr<QUndoStack> stack = std::make_unique<QUndoStack>();
    TransactionCommand* open = nullptr;
    std::int32_t depth = 0;
    // The commands of the open transaction whose redo ran, in the order they ran.
    QList<QUndoCommand*> executed;
};

CommandProcessor& CommandProcessor::Instance() {
    static CommandProcessor processor;
    return processor;
}

CommandProcessor::CommandProcessor() : QObject(nullptr), m_d(new Private) {}

CommandProcessor::~CommandProcessor() {
    delete m_d->open;
}

void CommandProcessor::ReportFailure(const char* what, const std::exception& error) {
    QWidget* parent =
        qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
    ShowApplicationMessage(QMessageBox::Critical, parent,
                           tr("%1 failed and was not recorded.\n\n%2")
                               .arg(QString::fromLatin1(what), QString::fromLocal8Bit(error.what())));
}

void CommandProcessor::Push(QUndoCommand* command) {
    if (command == nullptr)
        return;
    if (auto* abstract = dynamic_cast<AbstractCommand*>(command))
        abstract->MarkPushed();
    if (m_d->open != nullptr && m_d->open->HasJoined(command)) {
        try {
            command->redo();
            m_d->executed.append(command);
        } catch (const std::exception& e) {
            ReportFailure("An edit", e);
            AbortTransaction();
        }
        return;
    }
    try {
        // The stack runs redo before it keeps the command: a command that throws stays ours.
        m_d->stack->push(command);
    } catch (const std::exception& e) {
        delete command;
        ReportFailure("An edit", e);
    }
}

void CommandProcessor::Undo() {
    try {
        m_d->stack->undo();
    } catch (const std::exception& e) {
        ReportFailure("Undo", e);
    }
}

void CommandProcessor::Redo() {
    try {
        m_d->stack->redo();
    } catch (const std::exception& e) {
        ReportFailure("Redo", e);
    }
}

QUndoStack* CommandProcessor::GetUndoStack() const {
    return m_d->stack.get();
}

void CommandProcessor::BeginTransaction(const QString& text) {
    if (!m_d->enabled)
        return;
    m_d->inTransaction = true;
    if (m_d->open == nullptr)
        m_d->open = new TransactionCommand(text);
    ++m_d->depth;
}

void CommandProcessor::EndTransaction() {
    if (!m_d->enabled)
        return;
    if (m_d->depth <= 0) {
        qWarning("CommandProcessor: EndTransaction without an open transaction ignored");
        return;
    }
    if (--m_d->depth != 0)
        return;
    TransactionCommand* transaction = m_d->open;
    m_d->open = nullptr;
    m_d->executed.clear();
    if (transaction->JoinedCount() > 0) {
        try {
            m_d->stack->push(transaction);
        } catch (const std::exception& e) {
            delete transaction;
            ReportFailure("An edit", e);
        }
    } else {
        delete transaction;
    }
    m_d->inTransaction = false;
}

void CommandProcessor::AbortTransaction() {
    TransactionCommand* transaction = m_d->open;
    const QList<QUndoCommand*> executed = m_d->executed;
    m_d->open = nullptr;
    m_d->executed.clear();
    m_d->depth = 0;
    for (auto it = executed.crbegin(); it != executed.crend(); ++it) {
        try {
            (*it)->undo();
        } catch (const std::exception& e) {
            ReportFailure("Undoing an edit", e);
        }
    }
    delete transaction;
    m_d->inTransaction = false;
}

bool CommandProcessor::IsInTransaction() const {
    return m_d->inTransaction;
}
void CommandProcessor::SetInTransaction(bool inTransaction) {
    m_d->inTransaction = inTransaction;
}
TransactionCommand* CommandProcessor::OpenTransaction() const {
    return m_d->open;
}

bool CommandProcessor::IsEnabled() const {
    return m_d->enabled;
}
void CommandProcessor::SetEnabled(bool enabled) {
    m_d->enabled = enabled;
}
bool CommandProcessor::IsMergeEnabled() const {
    return m_d->mergeEnabled;
}
void CommandProcessor::SetMergeEnabled(bool enabled) {
    m_d->mergeEnabled = enabled;
}

void CommandProcessor::NotifyTransactionBegin() {
    m_d->inTransaction = true;
    emit SignalTransactionBegin();
}

void CommandProcessor::NotifyTransactionEnd() {
    m_d->inTransaction = false;
    emit SignalTransactionEnd();
}

void CommandProcessor::MarkModified() {
    m_d->stack->resetClean();
}

TransactionCommand::TransactionCommand(const QString& text) : QUndoCommand(text) {}

TransactionCommand::~TransactionCommand() {
    const QList<AbstractCommand*> joined = std::exchange(m_joined, {});
    for (AbstractCommand* command : joined) {
        command->m_transaction = nullptr;
        delete command;
    }
}

const QUndoCommand* TransactionCommand::Joined(int index) const {
    return m_joined.at(index);
}

bool TransactionCommand::HasJoined(const QUndoCommand* command) const {
    return std::find(m_joined.cbegin(), m_joined.cend(), command) != m_joined.cend();
}

void TransactionCommand::Join(AbstractCommand* command) {
    m_joined.append(command);
}

void TransactionCommand::Forget(AbstractCommand* command) {
    m_joined.removeOne(command);
}

int ChildCount(const QUndoCommand* command) {
    if (const auto* transaction = dynamic_cast<const TransactionCommand*>(command))
        return transaction->JoinedCount();
    return command->childCount();
}

const QUndoCommand* ChildAt(const QUndoCommand* command, int index) {
    if (const auto* transaction = dynamic_cast<const TransactionCommand*>(command))
        return transaction->Joined(index);
    return command->child(index);
}

void TransactionCommand::redo() {
    CommandProcessor& processor = CommandProcessor::Instance();
    processor.NotifyTransactionBegin();
    if (m_firstRedoPending) {
        m_firstRedoPending = false;
    } else {
        try {
            const QList<AbstractCommand*> joined = m_joined;
            for (AbstractCommand* command : joined)
                command->redo();
        } catch (const std::exception& e) {
            processor.ReportFailure("Redo", e);
        }
    }
    processor.NotifyTransactionEnd();
}

void TransactionCommand::undo() {
    CommandProcessor& processor = CommandProcessor::Instance();
    processor.NotifyTransactionBegin();
    try {
        const QList<AbstractCommand*> joined = m_joined;
        for (auto it = joined.crbegin(); it != joined.crend(); ++it)
            (*it)->undo();
    } catch (const std::exception& e) {
        processor.ReportFailure("Undo", e);
    }
    processor.NotifyTransactionEnd();
}

ScopedTransaction::ScopedTransaction(const QString& text) : m_uncaughtAtOpen(std::uncaught_exceptions()) {
    CommandProcessor::Instance().BeginTransaction(text);
}

ScopedTransaction::~ScopedTransaction() {
    if (!m_open)
        return;
    if (std::uncaught_exceptions() > m_uncaughtAtOpen)
        Abort();
    else
        CommandProcessor::Instance().EndTransaction();
}

void ScopedTransaction::Abort() {
    if (!m_open)
        return;
    m_open = false;
    CommandProcessor::Instance().AbortTransaction();
}

} // namespace oxel::ui::common
