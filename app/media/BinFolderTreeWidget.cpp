/*
 * Shows one bin folder as a row and turns clicks, typing and drags into changes. The toggle button
 * raises SlotExpandFolder, which stores the state in the folder and notifies the model; the icons
 * follow through RefreshField. Renaming runs from SetRenaming through the editor's editingFinished
 * to SlotNameChanged. A drag sets the highlight flag on entry, restarts a timer as it moves, and
 * ends in a leave or in a drop that is passed on as a signal with the folder's ID.
 */
#include <media/BinFolderTreeWidget.h>

#include <media/MediaImport.h>
#include <media/MediaTransfer.h>
#include <media/RowRenaming.h>

#include <kit/ToolButton.h>
#include <propertytree/InLineEdit.h>

#include <project/XmlHelpers.h>

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTimerEvent>
#include <QUrl>

namespace oxel::ui::media {

using namespace oxel::ui::common;

struct BinFolderTreeWidget::Private {
    bool groupFolder = false;
    // Set by SetRenaming and used up by the next SlotNameChanged.
    bool newFolder = false;
    // Besides drawing the frame, this tells timerEvent whether the drag is still over the row.
    bool dragHighlight = false;
    QLabel* folderIcon = nullptr;
    QBasicTimer expandTimer;
    QPixmap arrowRight{QStringLiteral(":/Icons/16/arrow_right.png")};
    QPixmap arrowDown{QStringLiteral(":/Icons/16/arrow_down.png")};
    QPixmap folder{QStringLiteral(":/Icons/16/folder.png")};
    QPixmap folderOpen{QStringLiteral(":/Icons/16/folder_open.png")};
    InLineEdit* nameEditor = nullptr;
    ToolButton* expandToggle = nullptr;
};

// The receiver doubles as parent widget when it is a QWidget; for another kind of QObject, or
// null, the cast yields null and the row starts without a parent.
BinFolderTreeWidget::BinFolderTreeWidget(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                         QObject* receiver)
    : AbstractMediaWidget(qobject_cast<QWidget*>(receiver)), BinFolderFlyweight(folder, model),
      m_d(std::make_unique<Private>()) {
    m_d->folderIcon = new QLabel(this);
    m_d->folderIcon->setPixmap(m_d->folder);
    m_d->nameEditor = new InLineEdit(24, this);
    m_d->nameEditor->setMaxLength(oxel::project::xml::kMaxNameLength);
    m_d->expandToggle =
        new ToolButton(QIcon(m_d->arrowRight),
                       ToolButton::NoBackground | ToolButton::Checkable | ToolButton::SizedByIcon, this);
    m_d->expandToggle->setFixedSize(16, 16);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 4, 1);
    layout->setSpacing(0);
    layout->addWidget(m_d->expandToggle);
    layout->addSpacing(3);
    layout->addWidget(m_d->folderIcon);
    layout->addSpacing(4);
    layout->addWidget(m_d->nameEditor);

    setFixedHeight(kFolderRowHeight);
    setObjectName(QStringLiteral("BinFolderTreeWidget"));
    setAcceptDrops(true);
    // Filled before the signals are connected, so loading the name and state is not taken for a
    // user's edit.
    Refresh();
    connect(m_d->nameEditor, &QLineEdit::editingFinished, this, &BinFolderTreeWidget::SlotNameChanged);
    connect(m_d->expandToggle, &QAbstractButton::toggled, this, &BinFolderTreeWidget::SlotExpandFolder);
    // Connected by text because the receiver is known only as a QObject. Qt normalizes signatures,
    // so the plain KtID here matches the const reference in the signal's declaration; a receiver
    // without the slot shows up only as a warning at run time.
    if (receiver != nullptr)
        connect(this, SIGNAL(SignalFolderDropEvent(const QDropEvent*, kcore::KtID)), receiver,
                SLOT(SlotFolderDropEvent(const QDropEvent*, kcore::KtID)));
}

BinFolderTreeWidget::~BinFolderTreeWidget() = default;

kcore::KtID BinFolderTreeWidget::ID() const {
    return Data()->ID();
}

void BinFolderTreeWidget::CancelRename() {
    m_d->nameEditor->RevertEdit();
}

void BinFolderTreeWidget::SetRenaming(bool newFolder) {
    if (m_d->groupFolder)
        return;
    m_d->newFolder = newFolder;
    m_d->nameEditor->StartEditing(InLineEdit::Edit | InLineEdit::SelectAll);
}

QSize BinFolderTreeWidget::sizeHint() const {
    return QSize(layout()->sizeHint().width(), kFolderRowHeight);
}

DataType BinFolderTreeWidget::Type() const {
    return DataTypeBinFolder;
}

void BinFolderTreeWidget::Refresh() {
    m_d->nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    SetExpanded(Data()->IsExpanded());
}

void BinFolderTreeWidget::RefreshField(DataField field) {
    if (field == DataFieldFolderName)
        m_d->nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    else if (field == DataFieldFolderExpanded)
        SetExpanded(Data()->IsExpanded());
}

void BinFolderTreeWidget::SetGroupFolder(bool group) {
    m_d->groupFolder = group;
    // With drops off, Qt delivers no drag events to a group row at all.
    setAcceptDrops(!group);
}

bool BinFolderTreeWidget::IsGroupFolder() const {
    return m_d->groupFolder;
}

void BinFolderTreeWidget::SetExpanded(bool expanded) {
    m_d->expandToggle->setIcon(QIcon(expanded ? m_d->arrowDown : m_d->arrowRight));
    m_d->folderIcon->setPixmap(expanded ? m_d->folderOpen : m_d->folder);
    if (m_d->expandToggle->isChecked() != expanded) {
        // Setting the button would otherwise emit toggled, and SlotExpandFolder would write a
        // state that came from the folder back into it and notify the model again.
        const QSignalBlocker blocker(m_d->expandToggle);
        m_d->expandToggle->setChecked(expanded);
    }
}

bool BinFolderTreeWidget::IsDragHighlighted() const {
    return m_d->dragHighlight;
}

QLineEdit* BinFolderTreeWidget::NameEditor() const {
    return m_d->nameEditor;
}

QAbstractButton* BinFolderTreeWidget::ExpandToggle() const {
    return m_d->expandToggle;
}

void BinFolderTreeWidget::SlotNameChanged() {
    // The flag is copied and cleared before the name is applied, so it counts for one edit.
    // QLineEdit can report editingFinished again when the focus leaves after Enter, and that
    // second call then passes false.
    const bool newFolder = m_d->newFolder;
    m_d->newFolder = false;
    ApplyRowName(Model(), DataTypeBinFolder, ID(), DataFieldFolderName, *m_d->nameEditor,
                 QString::fromStdWString(Data()->Name()), newFolder);
}

void BinFolderTreeWidget::SlotExpandFolder(bool expand) {
    // A view state kept in the project, not an edit: no undo step.
    Data()->SetExpanded(expand);
    Model()->NotifyDataChanged(DataTypeBinFolder, ID(), DataFieldFolderExpanded, 1, QVariant());
}

void BinFolderTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_d->expandToggle->toggle();
    AbstractMediaWidget::mouseDoubleClickEvent(event);
}

// Opens the folder under a resting drag. QBasicTimer repeats, so it is stopped at the first tick.
// The timer is left running when a drag leaves or drops, which is why the highlight is tested, and
// toggling is limited to a closed folder because it would shut an open one.
void BinFolderTreeWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_d->expandTimer.timerId()) {
        AbstractMediaWidget::timerEvent(event);
        return;
    }
    m_d->expandTimer.stop();
    if (m_d->dragHighlight && !Data()->IsExpanded())
        m_d->expandToggle->toggle();
}

void BinFolderTreeWidget::paintEvent(QPaintEvent*) {
    if (!IsPainted())
        return;
    QPainter painter(this);
    PaintLooks(painter);
    if (m_d->dragHighlight) {
        painter.setPen(QColor(29, 206, 29));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen paints one pixel beyond the rectangle's width and height. With -1 the
        // right edge falls on the last column; with -2 on a row 22 high the bottom edge falls on y
        // = 20 and leaves y = 21 free.
        painter.drawRect(rect().adjusted(kLeftMargin, 0, -1, -2));
    }
}

void BinFolderTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (!CanDropOnBinFolder(this, event)) {
        event->ignore();
        return;
    }
    m_d->dragHighlight = true;
    update();
    event->accept();
}

// Each move restarts the second, so moves at 0, 400 and 900 ms open the folder at about 1900 ms.
// The payload is not tested again, because Qt sends moves only after the entry was accepted.
void BinFolderTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    m_d->expandTimer.start(1000, this);
    if (event->mimeData() != nullptr && event->mimeData()->hasUrls())
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

void BinFolderTreeWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    m_d->dragHighlight = false;
    update();
    event->accept();
}

void BinFolderTreeWidget::dropEvent(QDropEvent* event) {
    m_d->dragHighlight = false;
    update();
    if (!CanDropMedia(this, event)) {
        event->ignore();
        return;
    }
    event->accept();
    // The event belongs to Qt and lives only for this call, so the receiver has to use it at once
    // and must not keep the pointer.
    emit SignalFolderDropEvent(event, ID());
}

bool MediaTreePayloadAllowed(const BinFolderTreeWidget* row, const QDropEvent* event) {
    if (row == nullptr || row->IsGroupFolder())
        return false;
    return !MediaTransfer::ContainsFolder(row->ID(), event ? event->mimeData() : nullptr);
}

// Not a pure test: for files it also sets the event's drop action. A refused tree payload still
// falls through to the file test. That branch does not look at the row, so group rows are kept out
// of it by their disabled drops.
bool CanDropOnBinFolder(const BinFolderTreeWidget* row, QDropEvent* event) {
    const QMimeData* data = event ? event->mimeData() : nullptr;
    if (data == nullptr)
        return false;
    if (data->hasFormat(MediaTreeMimeType()) && MediaTreePayloadAllowed(row, event))
        return true;
    if (!HasLocalFile(data))
        return false;
    event->setDropAction(Qt::CopyAction);
    return true;
}

} // namespace oxel::ui::media
