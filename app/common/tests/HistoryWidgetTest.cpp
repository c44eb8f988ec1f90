// The history panel over real undo stacks: the buttons follow the stack, the list steps through
// it, and the program's own stack is stepped through its command processor.

#include "WidgetTestSupport.h"

#include <common/dialogs/HistoryWidget.h>
#include <kit/Button.h>
#include <kit/UiTheme.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>

#include <QUndoStack>
#include <QUndoView>

#include <stdexcept>
#include <string>
#include <vector>

using namespace oxel::ui::common;

namespace {

// Adds its amount to a counter.
class AddCommand : public QUndoCommand {
public:
    AddCommand(int& counter, int amount, const QString& text) : m_counter(counter), m_amount(amount) {
        setText(text);
    }
    // QUndoStack::push calls redo itself, so pushing a command already adds its amount.
    void redo() override { m_counter += m_amount; }
    void undo() override { m_counter -= m_amount; }

private:
    int& m_counter;
    int m_amount;
};

class FailingUndo : public QUndoCommand {
public:
    FailingUndo() { setText("Fails"); }
    // Does nothing, so that the push succeeds and the failure comes only with the undo.
    void redo() override {}
    void undo() override { throw std::runtime_error("the layer is gone"); }
};

} // namespace

TEST(HistoryWidget, TheButtonsFollowWhatTheStackCanDo) {
    QUndoStack stack;
    int counter = 0;
    HistoryWidget widget(&stack);
    widget.resize(300, 300);
    ASSERT_TRUE(kittest::ShowExposed(widget));
    Button* undo = widget.UndoButton();
    Button* redo = widget.RedoButton();
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_EQ(redo->text(), "Redo");
    EXPECT_FALSE(undo->icon().isNull());
    EXPECT_FALSE(redo->icon().isNull());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    // The stack owns the commands. After both pushes the counter is 1 + 10 = 11, and the first
    // undo takes the 10 off again.
    stack.push(new AddCommand(counter, 1, "Move Layer"));
    stack.push(new AddCommand(counter, 10, "Scale Layer"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(undo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    EXPECT_EQ(counter, 1);

    // Marking the stack clean refreshes the buttons even though the index stays.
    undo->setEnabled(false);
    // The index is 1 and the clean mark was at 0, so this changes the clean state alone. The
    // button disabled by hand comes back only if the widget refreshes on that too.
    stack.setClean();
    EXPECT_TRUE(undo->isEnabled());

    widget.SlotClear();
    EXPECT_EQ(stack.count(), 0);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(widget.HistoryList()->model()->rowCount(), 1) << "only the clean start row is left";
}

TEST(HistoryWidget, TheListShowsEveryStepAndAClickedRowStepsToIt) {
    QUndoStack stack;
    int counter = 0;
    HistoryWidget widget(&stack);
    widget.resize(300, 300);
    QUndoView* list = widget.HistoryList();
    EXPECT_EQ(list->font(), oxel::ui::HeadingFont(12));
    EXPECT_EQ(list->gridSize(), QSize(0, 22));
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(widget.palette().color(widget.backgroundRole()), QColor(81, 81, 81));
    for (int i = 1; i <= 3; ++i)
        stack.push(new AddCommand(counter, i, QStringLiteral("Step %1").arg(i)));
    ASSERT_TRUE(kittest::ShowExposed(widget));
    // The clean start row comes first.
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Step 1");
    EXPECT_EQ(list->model()->index(3, 0).data().toString(), "Step 3");
    // The current row equals the stack's index, as row 0 stands for the state before the first
    // command.
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 3);

    const QRect row1 = list->visualRect(list->model()->index(1, 0));
    // An item view takes its mouse events on the viewport, and visualRect gives coordinates of the
    // viewport. The click on row 1 undoes steps 3 and 2: 6 - 3 - 2 = 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(stack.index(), 1);
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(widget.RedoButton()->isEnabled());
    // The list is drawn on the panel grey.
    const QImage picture = kittest::Grab(*list->viewport());
    // The bottom right corner lies below the four rows of 22 pixels, so only the background is
    // there.
    EXPECT_TRUE(kittest::PixelIs(picture, {picture.width() - 3, picture.height() - 3}, QColor(77, 77, 77), 0,
                                 "history list background"));
}

TEST(HistoryWidget, AStepOfTheProgramsStackThatFailsIsReportedNotThrown) {
    std::vector<std::string> messages;
    // The handler collects the messages instead of showing a box that would wait for a user. It
    // refers to a local vector, so it must be taken out again before the test returns.
    SetApplicationMessageHandler(
        [&](QMessageBox::Icon, QWidget*, const QString& text) { messages.push_back(text.toStdString()); });
    CommandProcessor& processor = CommandProcessor::Instance();
    QUndoStack* stack = processor.GetUndoStack();
    // The processor and its stack are shared by the whole program; commands left by another test
    // would change what the button undoes.
    stack->clear();
    HistoryWidget widget(stack);
    ASSERT_TRUE(kittest::ShowExposed(widget));
    processor.Push(new FailingUndo);
    ASSERT_TRUE(widget.UndoButton()->isEnabled());
    // The undo throws inside the click's event handling, and Qt does not support exceptions
    // passing through its event delivery. The error has to be caught on the way and turned into a
    // message.
    QTest::mouseClick(widget.UndoButton(), Qt::LeftButton);
    EXPECT_FALSE(messages.empty()) << "the failure reaches the user";
    // Removes the failing command without undoing it, so that no later test runs into it.
    stack->clear();
    SetApplicationMessageHandler({});
}
