/*
 * Builds the menu's lists and rows on top of QListWidget. The base list sets up the look and
 * scrolling once and hands a clicked item to a slot that the derived list fills in. A row is a
 * plain widget laid over its list item: it follows the pointer itself and leaves clicks to the
 * list. The recent-projects list rebuilds its rows on request, keeps the full path in the item
 * while the row shows just the file name, and turns a click into a signal with that path.
 */
#include <common/dialogs/MenuListWidgets.h>

#include <kit/FileMenuButtons.h>
#include <kit/FileMenuCheckBox.h>
#include <kit/Label.h>

#include <kit/UiTheme.h>
#include <settings/ApplicationSettings.h>

#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QHoverEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace oxel::ui::common {
namespace {

// How many recent projects the menu shows.
constexpr int kRecentProjects = 8;

} // namespace

AbstractMenuListWidget::AbstractMenuListWidget(QWidget* parent) : QListWidget(parent) {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Window, Qt::transparent);
    setPalette(colors);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setAutoScroll(false);
    setAutoScrollMargin(16);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // SlotItemClicked is pure virtual here. Connecting to it in the base constructor still works
    // because the call is resolved when the signal fires, by which time the derived list is
    // complete.
    connect(this, &QListWidget::itemClicked, this, &AbstractMenuListWidget::SlotItemClicked);
}

AbstractMenuListWidget::~AbstractMenuListWidget() = default;

// The icon wins over the check box: a row given both shows the icon and hides the box. Both child
// widgets are created in either case, so SetChecked and IsChecked work on a row that shows no box.
FileMenuItemWidget::FileMenuItemWidget(const QString& text, const QPixmap& pixmap, bool checkable,
                                       QWidget* parent)
    : QWidget(parent), m_checkable(checkable) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(25);
    m_text = new Label(text, HeadingFont(11), this);
    m_text->SetColor(QColor(58, 58, 58), false);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setMaximumWidth(220);
    m_icon = new QLabel(this);
    m_icon->setPixmap(pixmap);
    m_check = new FileMenuCheckBox(this);
    // The box lets the mouse through, so a click on it counts as a click on the row and does not
    // toggle it. Its state changes through SetChecked.
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check->setVisible(checkable);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(20, 0, 0, 0);
    if (!pixmap.isNull()) {
        row->addWidget(m_icon, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addSpacing(10);
        m_check->hide();
    } else {
        m_icon->hide();
        if (checkable) {
            row->addWidget(m_check, 0, Qt::AlignLeft | Qt::AlignVCenter);
            row->addSpacing(10);
        }
    }
    row->addWidget(m_text, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

FileMenuItemWidget::~FileMenuItemWidget() = default;

void FileMenuItemWidget::SetChecked(bool checked) {
    m_check->setChecked(checked);
}

bool FileMenuItemWidget::IsChecked() const {
    return m_check->isChecked();
}

bool FileMenuItemWidget::IsHovered() const {
    return m_hovered;
}

Label* FileMenuItemWidget::TextLabel() const {
    return m_text;
}

FileMenuCheckBox* FileMenuItemWidget::CheckBox() const {
    return m_check;
}

// HoverEnter highlights the check box and arms the tracking; the row itself is marked as hovered
// by the first HoverMove inside its rectangle. A move that arrives after a leave is ignored until
// the next HoverEnter. A repaint is requested on a move only when the state flips.
bool FileMenuItemWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_tracking = true;
        m_check->SetHighlighted(true);
        break;
    case QEvent::HoverMove:
        if (m_tracking) {
            const bool inside = rect().contains(static_cast<QHoverEvent*>(event)->position().toPoint());
            if (inside != m_hovered) {
                m_hovered = inside;
                update();
            }
        }
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_tracking = false;
        m_hovered = false;
        m_check->SetHighlighted(false);
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void FileMenuItemWidget::paintEvent(QPaintEvent* event) {
    if (isEnabled() && m_hovered) {
        QPainter painter(this);
        PaintMenuRowHover(painter, rect());
    }
    QWidget::paintEvent(event);
}

FileMenuRecentListWidget::FileMenuRecentListWidget(QWidget* parent) : AbstractMenuListWidget(parent) {}

FileMenuRecentListWidget::~FileMenuRecentListWidget() = default;

void FileMenuRecentListWidget::UpdateRecentProjects() {
    clear();
    QStringList recent = SettingsStringList(QStringLiteral("MRU"), QStringLiteral("Project"));
    // The index advances only past an entry that is kept, since a removal shifts the next one into
    // its place. With ten entries and the third missing, nine remain, the first eight are shown
    // and the last stays stored without having been looked at.
    for (int i = 0; i < std::min<int>(recent.size(), kRecentProjects);) {
        const QFileInfo info(recent.at(i));
        if (info.fileName().isEmpty() || !info.exists())
            recent.removeAt(i);
        else
            ++i;
    }
    SetSettingsStringList(QStringLiteral("MRU"), QStringLiteral("Project"), recent);
    const QPixmap icon(QStringLiteral(":/Icons/16/lorvex_file_icon.png"));
    for (int i = 0; i < std::min<int>(recent.size(), kRecentProjects); ++i) {
        const QFileInfo info(recent.at(i));
        auto* item = new QListWidgetItem;
        item->setData(Qt::UserRole, info.absoluteFilePath());
        addItem(item);
        // The item has to be in the list before a widget can be set on it. The size hint set next
        // matches the row's fixed height of 25.
        setItemWidget(item, new FileMenuItemWidget(info.fileName(), icon, false));
        item->setSizeHint(QSize(0, 25));
    }
}

void FileMenuRecentListWidget::SlotItemClicked(QListWidgetItem* item) {
    if (item != nullptr)
        emit SignalOpenRecentProject(item->data(Qt::UserRole).toString());
}

} // namespace oxel::ui::common
