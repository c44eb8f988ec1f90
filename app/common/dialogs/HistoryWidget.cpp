/*
 * Shows an undo stack as a list with Undo and Redo buttons below it. The list view holds the
 * stack, and the slots ask it for the stack instead of keeping a second pointer. The buttons act
 * on the stack, directly or through the command processor, and the stack's change signals then
 * bring their enabled state up to date.
 */
#include <common/dialogs/HistoryWidget.h>

#include <kit/Button.h>
#include <kit/UiTheme.h>
#include <model/CommandProcessor.h>

#include <QHBoxLayout>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>

namespace oxel::ui::common {
namespace {

// Where several rules fit a row, the one naming more states wins: a selected row under the mouse
// in the active window takes the lighter blue of the last rule, not the plain hover grey.
const char* const kListSheet =
    "QUndoView { color: rgb(255,255,255); background-color: rgb(77, 77, 77); border: 1px solid "
    "rgb(64,64,64); }\n"
    "QUndoView::item { height:21px; }\n"
    "QUndoView::item:selected:active { color: rgb(255,255,255); background-color: rgb(64, 128, 255); }\n"
    "QUndoView::item:selected:!active { color: rgb(255,255,255); background-color: rgb(126, 126, 126); }\n"
    "QUndoView::item:hover { color: rgb(255,255,255); background-color: rgb(122, 122, 122); }\n"
    "QUndoView::item:selected:hover:active { color: rgb(255,255,255); background-color: rgb(112, 160, 255); "
    "}";

} // namespace

struct HistoryWidget::Private {
    Button* undo = nullptr;
    Button* redo = nullptr;
    QUndoView* list = nullptr;
};

HistoryWidget::HistoryWidget(QUndoStack* stack, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->list = new QUndoView(stack, this);
    m_d->list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_d->list->setFont(HeadingFont(12));
    // One pixel more than the item height of 21 in the style sheet; change the two together.
    m_d->list->setGridSize(QSize(0, 22));
    m_d->list->setStyleSheet(QString::fromLatin1(kListSheet));
    m_d->undo =
        new Button(tr("Undo"), QPixmap(QStringLiteral(":/Icons/16/arrow_curve_180_left.png")), 0, this);
    m_d->redo = new Button(tr("Redo"), QPixmap(QStringLiteral(":/Icons/16/arrow_curve.png")), 0, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_d->list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_d->undo);
    buttons->addWidget(m_d->redo);
    layout->addLayout(buttons);

    QPalette palette = this->palette();
    palette.setColor(backgroundRole(), QColor(81, 81, 81));
    setPalette(palette);

    // The stack's signals report later changes only, so the state at opening has to be set here.
    SlotUpdateUI();
    // The program's own stack is stepped through its command processor, which reports a command
    // that fails instead of letting the exception leave a slot.
    CommandProcessor& processor = CommandProcessor::Instance();
    if (stack == processor.GetUndoStack()) {
        connect(m_d->undo, &QAbstractButton::clicked, &processor, &CommandProcessor::Undo);
        connect(m_d->redo, &QAbstractButton::clicked, &processor, &CommandProcessor::Redo);
    } else {
        connect(m_d->undo, &QAbstractButton::clicked, stack, &QUndoStack::undo);
        connect(m_d->redo, &QAbstractButton::clicked, stack, &QUndoStack::redo);
    }
    // The index moves on push, undo and redo, which is what decides whether a further step is
    // possible either way.
    connect(stack, &QUndoStack::indexChanged, this, &HistoryWidget::SlotUpdateUI);
    connect(stack, &QUndoStack::cleanChanged, this, &HistoryWidget::SlotUpdateUI);
}

HistoryWidget::~HistoryWidget() = default;

Button* HistoryWidget::UndoButton() const {
    return m_d->undo;
}

Button* HistoryWidget::RedoButton() const {
    return m_d->redo;
}

QUndoView* HistoryWidget::HistoryList() const {
    return m_d->list;
}

// Disables both buttons when the view has no stack, as after the stack was destroyed.
void HistoryWidget::SlotUpdateUI() {
    const QUndoStack* stack = m_d->list->stack();
    m_d->undo->setEnabled(stack != nullptr && stack->canUndo());
    m_d->redo->setEnabled(stack != nullptr && stack->canRedo());
}

// Deletes all commands without undoing them, so the document keeps its present state and the steps
// cannot be brought back. The buttons follow through the stack's signals.
void HistoryWidget::SlotClear() {
    if (QUndoStack* stack = m_d->list->stack())
        stack->clear();
}

} // namespace oxel::ui::common
