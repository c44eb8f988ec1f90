/*
 * Lays out an icon and four labels in one row over a painted gradient, then only changes their
 * text and visibility. ShowStatus() drives the status text, the undo stack's clean state drives
 * the unsaved mark, and the cache signal drives the notice at the right. The icon and the project
 * name are left to callers through the accessors.
 */
#include <window/StatusBar.h>

#include <kit/Icon.h>
#include <kit/Label.h>
#include <kit/UiTheme.h>
#include <model/CommandProcessor.h>

#include <QApplication>
#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QUndoStack>

namespace oxel::ui {
namespace {

QString Tr(const char* text) {
    return QApplication::translate("StatusBar", text);
}

} // namespace

struct StatusBar::Private {
    QPixmap filePicture{QStringLiteral(":/Icons/16/lorvex_file_icon.png")};
    common::Icon* fileIcon = nullptr;
    common::Label* projectName = nullptr;
    common::Label* unsaved = nullptr;
    common::Label* status = nullptr;
    common::Label* cache = nullptr;
};

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    // Made without a parent: adding them to the layout below makes them children of the status
    // bar, which then deletes them.
    m_d->fileIcon = new common::Icon(m_d->filePicture, QSize(16, 16), 0);
    m_d->projectName = new common::Label(QString(), HeadingFont(12));
    m_d->unsaved = new common::Label(Tr("[Unsaved]"), HeadingFont(12));
    m_d->status = new common::Label(QString(), HeadingFont(12));
    m_d->cache = new common::Label(QString(), HeadingFont(12));
    // Hidden widgets take no room in the row, though the fixed gaps around them remain.
    m_d->fileIcon->hide();
    m_d->projectName->hide();
    m_d->unsaved->hide();

    setFixedHeight(25);
    // cleanChanged is sent only when the state changes, so the mark relies on having been hidden
    // above.
    connect(common::CommandProcessor::Instance().GetUndoStack(), &QUndoStack::cleanChanged, this,
            &StatusBar::SlotUndoStackCleanChanged);
    // Queued explicitly, so the slot runs from the status bar's own event loop; widgets may be
    // touched only on the GUI thread.
    connect(this, &StatusBar::SignalVimraCacheStatusChanged, this, &StatusBar::SlotVimraCacheStatusChanged,
            Qt::QueuedConnection);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(10);
    row->addWidget(m_d->fileIcon);
    row->addSpacing(10);
    row->addWidget(m_d->projectName);
    row->addSpacing(3);
    row->addWidget(m_d->unsaved);
    row->addSpacing(10);
    row->addWidget(m_d->status);
    // Takes up the free width and so pushes the cache notice to the right edge.
    row->addStretch();
    row->addWidget(m_d->cache);
    row->addSpacing(10);
}

StatusBar::~StatusBar() = default;

void StatusBar::ShowStatus(int code, const QString& text) {
    if (code == StatusInfo || code == StatusProgress)
        m_d->status->setText(text);
    else if (code == StatusClear)
        m_d->status->clear();
}

common::Icon* StatusBar::FileIcon() const {
    return m_d->fileIcon;
}
common::Label* StatusBar::ProjectNameLabel() const {
    return m_d->projectName;
}
common::Label* StatusBar::UnsavedLabel() const {
    return m_d->unsaved;
}
common::Label* StatusBar::StatusLabel() const {
    return m_d->status;
}
common::Label* StatusBar::CacheLabel() const {
    return m_d->cache;
}

void StatusBar::SlotUndoStackCleanChanged(bool clean) {
    // Undoing back to the saved state makes the stack clean again and hides the mark, just as
    // saving does.
    m_d->unsaved->setVisible(!clean);
}

void StatusBar::SlotVimraCacheStatusChanged(int status, int) {
    // 0 shows the notice and 1 removes it; other values leave it as it is, and the progress is not
    // used.
    if (status == 0)
        m_d->cache->setText(Tr("Creating audio previews..."));
    else if (status == 1)
        m_d->cache->clear();
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The end point has the same x as the start, so the grey changes only downwards, from 87 at
    // the top to 76 at the bottom.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(87, 87, 87, 255));
    gradient.setColorAt(1, QColor(76, 76, 76, 255));
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), gradient);
}

} // namespace oxel::ui
