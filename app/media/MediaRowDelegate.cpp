/*
 * Measures and paints a bin row straight from its tree item. Both entry points first look up the
 * item behind the index; without one, the base class gives the size and nothing is painted. An
 * asset's height follows the tree's view mode, while a folder's is the same in both modes.
 * Colours, mode and name are read again at each call, so a change shows at the next repaint.
 */
#include <media/MediaRowDelegate.h>

#include <media/AbstractMediaWidget.h>
#include <media/AssetRowParts.h>
#include <media/BinFolderTreeWidget.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>

#include <QPainter>
#include <QPixmap>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

// The row widgets' layout: the expand arrow at 6, the folder icon after it, the name after that;
// asset rows start right of the tree's margin, with the 60-pixel thumbnail box in icon mode.
constexpr int kFolderIconLeft = 25;
constexpr int kFolderNameLeft = 45;
constexpr int kThumbnailBox = 60;

// The pixmaps are function statics because a QPixmap needs the GUI application to exist; they load
// on the first call and stay, so the returned reference remains valid. The folder flag wins over
// the type, and a type not listed gets the film icon.
const QPixmap& TypePixmap(DataType type, bool folder, bool expanded) {
    static const QPixmap folderClosed(QStringLiteral(":/Icons/16/folder.png"));
    static const QPixmap folderOpen(QStringLiteral(":/Icons/16/folder_open.png"));
    static const QPixmap film(QStringLiteral(":/Icons/Special/film_large.png"));
    static const QPixmap image(QStringLiteral(":/Icons/Special/image_large.png"));
    static const QPixmap plane(QStringLiteral(":/Icons/Special/solid_large.png"));
    static const QPixmap shot(QStringLiteral(":/Icons/Special/composition_asset_large.png"));
    if (folder)
        return expanded ? folderOpen : folderClosed;
    switch (type) {
    case DataTypeImageAsset:
        return image;
    case DataTypeSolidAsset:
        return plane;
    case DataTypeCompositionAsset:
        return shot;
    default:
        return film;
    }
}

} // namespace

MediaRowDelegate::MediaRowDelegate(MediaTreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

MediaRowDelegate::~MediaRowDelegate() = default;

// With an average character width of 7, a name of 10 characters gives 70 + 45 + 8 = 123 pixels. An
// asset in icon mode adds the 60-pixel box and gets 183.
QSize MediaRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* row = static_cast<const TreeWidgetItem*>(m_tree->itemFromIndex(index));
    if (row == nullptr)
        return QStyledItemDelegate::sizeHint(option, index);
    // The view asks every row's height at each layout: the name's width is estimated, not shaped.
    const int width =
        option.fontMetrics.averageCharWidth() * static_cast<int>(row->Name().size()) + kFolderNameLeft + 8;
    if (row->IsFolder())
        return QSize(width, BinFolderTreeWidget::kFolderRowHeight);
    const bool icons = m_tree->ViewMode() == AssetRowParts::kIconMode;
    return QSize(width + (icons ? kThumbnailBox : 0),
                 icons ? AbstractMediaWidget::kRowHeight : AssetRowParts::kListRowHeight);
}

void MediaRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto* row = static_cast<const TreeWidgetItem*>(m_tree->itemFromIndex(index));
    if (row == nullptr)
        return;
    ++m_painted;
    const QRect rect = option.rect;
    // Leaves the left margin and one pixel at the right and bottom in the background colour, so
    // selected neighbours stay visibly apart.
    const QRect highlight = rect.adjusted(AbstractMediaWidget::kLeftMargin, 0, -1, -1);
    // The view passes one painter from row to row, so pen and font must be put back. The early
    // return stands before this save, which keeps the pair balanced.
    painter->save();
    painter->fillRect(rect, AbstractMediaWidget::BackgroundColor());
    if (option.state & QStyle::State_Selected)
        painter->fillRect(highlight, AbstractMediaWidget::SelectedColor(m_tree->IsPanelActive()));
    const QPixmap& icon = TypePixmap(row->Type(), row->IsFolder(), row->isExpanded());
    int nameLeft = rect.left();
    if (row->IsFolder()) {
        painter->drawPixmap(rect.left() + kFolderIconLeft, rect.top() + (rect.height() - 16) / 2, 16, 16,
                            icon);
        nameLeft += kFolderNameLeft;
    } else {
        const bool icons = m_tree->ViewMode() == AssetRowParts::kIconMode;
        const int side = icons ? kThumbnailBox : 16;
        // In list mode the name starts at the margin + 2 + 16 + 6, in icon mode at the margin + 2
        // + 60 + 6.
        const int left = rect.left() + AbstractMediaWidget::kLeftMargin + 2;
        painter->drawPixmap(QRect(left, rect.top() + (rect.height() - side) / 2, side, side), icon);
        nameLeft = left + side + 6;
    }
    painter->setPen(Qt::white);
    painter->setFont(option.font);
    const QRect text(nameLeft, rect.top(), rect.right() - nameLeft, rect.height());
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(row->Name(), Qt::ElideRight, text.width()));
    painter->restore();
}

} // namespace oxel::ui::media
