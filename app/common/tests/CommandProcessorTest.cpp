// The undo processor with recording commands: transactions and their signals, the command base's
// order, commands joining an open transaction, and failing commands.

#include <model/AbstractCommand.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace oxel::ui::common;

namespace {

// Writes one line to a shared log from each hook it runs, so a test can compare a whole sequence
// of calls with one vector. The log is held by reference and commands end up owned by the undo
// stack, so the log has to outlive everything still on that stack.
class Recorded : public AbstractCommand {
public:
    Recorded(std::vector<std::string>& log, std::string name, QUndoCommand* parent = nullptr)
        : AbstractCommand(parent), m_log(log), m_name(std::move(name)) {
        // A command pushed outside a transaction is a step of its own, and this text is then the
        // name the stack shows for it.
        setText(QString::fromStdString(m_name));
    }
    bool throwOnApply = false;
    bool throwOnRevert = false;
    bool sawTransaction = false;

protected:
    void Apply() override {
        // The throw comes before the log line, so a command that fails leaves no "apply" entry and
        // the expected logs stay short.
        if (throwOnApply)
            throw std::runtime_error(m_name + " cannot be applied");
        // Sampled while the command runs, because a test looking after Undo() returns would find
        // the transaction closed again.
        sawTransaction = CommandProcessor::Instance().IsInTransaction();
        m_log.push_back("apply " + m_name);
    }
    void Revert() override {
        if (throwOnRevert)
            throw std::runtime_error(m_name + " cannot be reverted");
        sawTransaction = CommandProcessor::Instance().IsInTransaction();
        m_log.push_back("revert " + m_name);
    }
    void AfterRedo() override { m_log.push_back("after redo " + m_name); }
    void AfterUndo() override { m_log.push_back("after undo " + m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class CommandProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetApplicationMessageHandler([this](QMessageBox::Icon, QWidget*, const QString& text) {
            messages.push_back(text.toStdString());
        });
    }
    // The processor is a singleton, so whatever a test leaves behind would reach the next one.
    // Commands of an open transaction are not on the stack yet, so clear() alone would miss them
    // and the abort goes first. Both steps may still touch commands that refer to this fixture's
    // log, and the message handler captures this, so all of it has to be undone before the fixture
    // is destroyed.
    void TearDown() override {
        processor.AbortTransaction();
        processor.SetEnabled(true);
        processor.GetUndoStack()->clear();
        SetApplicationMessageHandler({});
    }

    CommandProcessor& processor = CommandProcessor::Instance();
    std::vector<std::string> log;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(CommandProcessorTest, NestedTransactionsMakeOneStepNamedByTheOutermost) {
    QSignalSpy begins(&processor, &CommandProcessor::SignalTransactionBegin);
    QSignalSpy ends(&processor, &CommandProcessor::SignalTransactionEnd);
    processor.BeginTransaction("Move");
    processor.BeginTransaction("Nudge");
    EXPECT_TRUE(processor.IsInTransaction());
    processor.Push(new Recorded(log, "a"));
    processor.Push(new Recorded(log, "b"));
    // Closes "Nudge" only. The outer transaction is still open, so nothing reaches the stack until
    // the second EndTransaction(), and the step takes the name "Move".
    processor.EndTransaction();
    EXPECT_TRUE(processor.IsInTransaction());
    EXPECT_EQ(processor.GetUndoStack()->count(), 0);
    processor.EndTransaction();

    ASSERT_EQ(processor.GetUndoStack()->count(), 1);
    EXPECT_EQ(processor.GetUndoStack()->text(0), "Move");
    EXPECT_EQ(oxel::ui::common::ChildCount(processor.GetUndoStack()->command(0)), 2);
    EXPECT_FALSE(processor.IsInTransaction());
    // Each ran once, when pushed; recording the step ran nothing again.
    EXPECT_EQ(log, (std::vector<std::string>{"apply a", "after redo a", "apply b", "after redo b"}));
    // Two nested begins and two ends give a single pair of signals: listeners see the outermost
    // transaction only.
    EXPECT_EQ(begins.count(), 1);
    EXPECT_EQ(ends.count(), 1);

    log.clear();
    processor.Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"revert b", "after undo b", "revert a", "after undo a"}));
    processor.Redo();
    // Undo and redo of a step are each bracketed by a pair of their own: 1 from recording, 1 from
    // Undo() and 1 from Redo() make 3.
    EXPECT_EQ(begins.count(), 3);
    EXPECT_EQ(ends.count(), 3);
    EXPECT_EQ(log.back(), "after redo b");
}

TEST_F(CommandProcessorTest, AStepIsInATransactionWhileItIsUndoneOrRedone) {
    processor.BeginTransaction("Edit");
    auto* command = new Recorded(log, "a");
    processor.Push(command);
    processor.EndTransaction();
    // The push ran inside the open transaction and has already set the flag. Clearing it means
    // that a true value below can only come from Undo(). The pointer stays valid because the
    // recorded step keeps the command as its child.
    command->sawTransaction = false;
    processor.Undo();
    EXPECT_TRUE(command->sawTransaction);
    EXPECT_FALSE(processor.IsInTransaction());
}

TEST_F(CommandProcessorTest, AnEmptyTransactionLeavesNoTrace) {
    QSignalSpy begins(&processor, &CommandProcessor::SignalTransactionBegin);
    { ScopedTransaction transaction("Nothing"); }
    EXPECT_EQ(processor.GetUndoStack()->count(), 0);
    // A transaction was opened and closed, yet no begin was signalled. The signal therefore waits
    // for a command, and listeners hear nothing of an action that changed nothing.
    EXPECT_EQ(begins.count(), 0);
    EXPECT_FALSE(processor.IsInTransaction());
}

TEST_F(CommandProcessorTest, ADisabledProcessorRecordsCommandsOneByOne) {
    EXPECT_TRUE(processor.IsMergeEnabled());
    processor.SetEnabled(false);
    // While the processor is disabled this opens nothing, so the two pushes below become two
    // separate steps and the matching EndTransaction() has nothing to close.
    processor.BeginTransaction("Ignored");
    EXPECT_FALSE(processor.IsInTransaction());
    EXPECT_EQ(processor.OpenTransaction(), nullptr);
    processor.Push(new Recorded(log, "a"));
    processor.Push(new Recorded(log, "b"));
    processor.EndTransaction();
    EXPECT_EQ(processor.GetUndoStack()->count(), 2);
}

TEST_F(CommandProcessorTest, AnUnmatchedEndIsIgnoredAndLaterTransactionsStillClose) {
    // An extra end must not be carried over as a debt. If it were counted, the next begin would
    // only cancel it out, and "Later" would not open and close as a normal transaction.
    processor.EndTransaction();
    EXPECT_FALSE(processor.IsInTransaction());
    processor.BeginTransaction("Later");
    processor.Push(new Recorded(log, "a"));
    processor.EndTransaction();
    EXPECT_EQ(processor.GetUndoStack()->count(), 1);
    EXPECT_FALSE(processor.IsInTransaction());
}

TEST_F(CommandProcessorTest, OnlyCommandsWithoutAParentJoinTheOpenTransaction) {
    auto* before = new Recorded(log, "before"); // no transaction open: no parent
    processor.BeginTransaction("Move");
    auto* joined = new Recorded(log, "joined");
    auto* parent = new Recorded(log, "parent");
    // Commands join in their constructor, before any push. This one names its parent and stays
    // with it, so the transaction has two children, "joined" and "parent", and not three.
    auto* child = new Recorded(log, "child", parent);
    const TransactionCommand* transaction = processor.OpenTransaction();
    ASSERT_NE(transaction, nullptr);
    ASSERT_EQ(oxel::ui::common::ChildCount(transaction), 2);
    EXPECT_EQ(oxel::ui::common::ChildAt(transaction, 0), joined);
    EXPECT_EQ(oxel::ui::common::ChildAt(transaction, 1), parent);
    ASSERT_EQ(parent->childCount(), 1);
    EXPECT_EQ(parent->child(0), child);
    processor.Push(joined);
    processor.Push(parent);
    processor.EndTransaction();
    // Pushed after the transaction closed and made before it opened, this command becomes a
    // separate step: "Move" is at index 0 and "before" at index 1.
    processor.Push(before);
    EXPECT_EQ(processor.GetUndoStack()->count(), 2);
    EXPECT_EQ(processor.GetUndoStack()->text(1), "before");
}

// A command whose own constructor refuses its arguments after the base has joined the transaction.
class Refused : public Recorded {
public:
    explicit Refused(std::vector<std::string>& log) : Recorded(log, "refused") {
        // The object is not complete when this is thrown, so C++ runs only the base destructors.
        // Leaving the transaction must therefore happen in the base classes, not in a destructor
        // of the derived command.
        throw std::invalid_argument("no such object");
    }
};

TEST_F(CommandProcessorTest, ACommandDestroyedBeforeItsTransactionEndsLeavesTheTransactionWhole) {
    processor.BeginTransaction("Edit");
    processor.Push(new Recorded(log, "a"));
    EXPECT_THROW(new Refused(log), std::invalid_argument);
    // This command joined the open transaction when it was made, and it is deleted without a push.
    // Its destructor has to take it out of the transaction, or the undo below would reach a
    // deleted object. Only "a" and "b" are left, hence the count of 2.
    delete new Recorded(log, "made and dropped");
    processor.Push(new Recorded(log, "b"));
    ASSERT_EQ(ChildCount(processor.OpenTransaction()), 2);
    processor.EndTransaction();
    ASSERT_EQ(processor.GetUndoStack()->count(), 1);
    log.clear();
    processor.Undo();
    processor.Redo();
    EXPECT_EQ(log, (std::vector<std::string>{"revert b", "after undo b", "revert a", "after undo a",
                                             "apply a", "after redo a", "apply b", "after redo b"}));
}

TEST_F(CommandProcessorTest, AnAbortedTransactionWithARefusedCommandUndoesTheRest) {
    processor.BeginTransaction("Edit");
    processor.Push(new Recorded(log, "a"));
    EXPECT_THROW(new Refused(log), std::invalid_argument);
    processor.AbortTransaction();
    // The refused command never ran, so the abort has only "a" to revert and no line for "refused"
    // appears.
    EXPECT_EQ(log, (std::vector<std::string>{"apply a", "after redo a", "revert a", "after undo a"}));
    EXPECT_EQ(processor.GetUndoStack()->count(), 0);
}

TEST_F(CommandProcessorTest, RedoRunsChildrenThenApplyAndUndoTheReverse) {
    auto* parent = new Recorded(log, "p");
    // The parent owns its children, so the pointers need not be kept, and pushing the parent runs
    // them too.
    new Recorded(log, "a", parent);
    new Recorded(log, "b", parent);
    processor.Push(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"apply a", "after redo a", "apply b", "after redo b", "apply p",
                                             "after redo p"}));
    log.clear();
    processor.Undo();
    // The undo mirrors the redo: the parent's own Revert() comes first, while its children are
    // still applied, then the children, last one first. The parent's AfterUndo() waits until all
    // of that is done, so it sees the finished state.
    EXPECT_EQ(log, (std::vector<std::string>{"revert p", "revert b", "after undo b", "revert a",
                                             "after undo a", "after undo p"}));
}

TEST_F(CommandProcessorTest, ACommandMadeButNeverPushedIsNeverTakenBack) {
    processor.BeginTransaction("Paste");
    processor.Push(new Recorded(log, "pushed"));
    new Recorded(log, "forgotten"); // joins the transaction, never runs
    processor.EndTransaction();
    log.clear();
    processor.Undo();
    processor.Redo();
    // "forgotten" is a child of the recorded step but did not run when the step was made.
    // Reverting it would take back a change that never happened, so both undo and redo pass over
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"revert pushed", "after undo pushed", "apply pushed",
                                             "after redo pushed"}));
}

TEST_F(CommandProcessorTest, AFailingCommandIsReportedOnceAndNotRecorded) {
    auto* failing = new Recorded(log, "broken");
    failing->throwOnApply = true;
    processor.Push(failing);
    EXPECT_EQ(processor.GetUndoStack()->count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("broken cannot be applied"), std::string::npos);

    // Inside a transaction the whole action is taken back: the earlier commands are undone, last
    // first, and no step is left.
    messages.clear();
    log.clear();
    processor.BeginTransaction("Paste");
    processor.BeginTransaction("Paste one");
    processor.Push(new Recorded(log, "a"));
    processor.Push(new Recorded(log, "b"));
    auto* broken = new Recorded(log, "c");
    broken->throwOnApply = true;
    processor.Push(broken);
    // The failure of "c" takes back both nesting levels at once. "b" is reverted before "a", and
    // "c" has no entry because it threw before it could log.
    EXPECT_EQ(log, (std::vector<std::string>{"apply a", "after redo a", "apply b", "after redo b", "revert b",
                                             "after undo b", "revert a", "after undo a"}));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(processor.IsInTransaction());
    EXPECT_EQ(processor.OpenTransaction(), nullptr);
    processor.EndTransaction(); // the caller's own closes find nothing open
    processor.EndTransaction();
    EXPECT_EQ(processor.GetUndoStack()->count(), 0);

    // A command whose undo throws is reported, and the processor goes on.
    auto* stubborn = new Recorded(log, "stubborn");
    stubborn->throwOnRevert = true;
    processor.Push(stubborn);
    messages.clear();
    processor.Undo();
    EXPECT_EQ(messages.size(), 1u);
    processor.Push(new Recorded(log, "next"));
    // Two steps show that "stubborn" still counts as done after its failed undo. Had the stack
    // moved back below it, pushing "next" would have deleted it as a step to redo, and the count
    // would be 1.
    EXPECT_EQ(processor.GetUndoStack()->count(), 2);
}

TEST_F(CommandProcessorTest, AnAbortedTransactionUndoesWhatRanAndRecordsNothing) {
    {
        ScopedTransaction transaction("Drag");
        processor.Push(new Recorded(log, "a"));
        processor.Push(new Recorded(log, "b"));
        // The scope object is still alive here, and its destructor runs at the closing brace.
        // After an abort it must not record or close anything more.
        transaction.Abort();
        EXPECT_FALSE(processor.IsInTransaction());
    }
    EXPECT_EQ(processor.GetUndoStack()->count(), 0);
    EXPECT_EQ(log.back(), "after undo a");
    // A fresh transaction starts at depth one.
    processor.BeginTransaction("Next");
    processor.Push(new Recorded(log, "c"));
    processor.EndTransaction();
    EXPECT_EQ(processor.GetUndoStack()->count(), 1);
}

TEST_F(CommandProcessorTest, ATransactionLeftByAnExceptionIsAbortedNotRecorded) {
    try {
        ScopedTransaction transaction("Drag");
        processor.Push(new Recorded(log, "a"));
        // Leaves the scope without an explicit abort, so the destructor itself has to notice that
        // the block was left by an exception and undo "a".
        throw std::runtime_error("the action failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(processor.IsInTransaction());
    EXPECT_EQ(processor.GetUndoStack()->count(), 0);
    EXPECT_EQ(log.back(), "after undo a");
}

TEST_F(CommandProcessorTest, ATransactionOpenedWhileUnwindingStillCommits) {
    // A destructor that edits the document while an older exception unwinds the stack: that
    // exception is not this transaction's failure.
    struct EditsOnDestruction {
        CommandProcessor& processor;
        std::vector<std::string>& log;
        ~EditsOnDestruction() {
            // This object is both made and destroyed while "unrelated" is in flight. A plain check
            // for an active exception would abort it. Only an exception that started after it was
            // opened may count as its failure.
            ScopedTransaction transaction("Tidy");
            processor.Push(new Recorded(log, "tidy"));
        }
    };
    try {
        EditsOnDestruction edits{processor, log};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(processor.GetUndoStack()->count(), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "apply tidy"), log.end());
}

TEST_F(CommandProcessorTest, MarkModifiedMakesACleanStackDirty) {
    processor.GetUndoStack()->setClean();
    EXPECT_TRUE(processor.GetUndoStack()->isClean());
    // No command is pushed, so the stack's index does not move and the dirty state comes from this
    // call alone. TearDown() clears the stack, which also makes it clean again for the next test.
    processor.MarkModified();
    EXPECT_FALSE(processor.GetUndoStack()->isClean());
}
