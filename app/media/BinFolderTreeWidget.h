#pragma once
// The row of a bin folder in the media tree: expand toggle, folder icon and name renamed in place.
// It takes drags of bin items and of media files, highlights itself while one is over it, opens
// itself when a drag rests on it for a second, and hands a drop to the tree. The tree's own type
// groups use it too, marked as group folders: those can neither be renamed nor take drops.

#include <media/AbstractMediaFlyweight.h>
#include <media/AbstractMediaWidget.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <QBasicTimer>

#include <memory>

class QAbstractButton;
class QDropEvent;
class QLineEdit;

namespace oxel::ui::media {

class BinFolderTreeWidget : public AbstractMediaWidget, public common::BinFolderFlyweight {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::BinFolderFlyweight)

public:
    static constexpr int kFolderRowHeight = 22;

    LORVEX_APP_API BinFolderTreeWidget(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                       QObject* receiver);
    ~BinFolderTreeWidget() override;

    kcore::KtID ID() const override;
    void CancelRename() override;
    void SetRenaming(bool newFolder) override;
    QSize sizeHint() const override;

    common::DataType Type() const override;
    void Refresh() override;
    void RefreshField(common::DataField field) override;

    LORVEX_APP_API void SetGroupFolder(bool group);
    LORVEX_APP_API bool IsGroupFolder() const;
    void SetExpanded(bool expanded);
    bool IsDragHighlighted() const;

    LORVEX_APP_API QLineEdit* NameEditor() const;
    LORVEX_APP_API QAbstractButton* ExpandToggle() const;

signals:
    void SignalFolderDropEvent(const QDropEvent*, const kcore::KtID&);

public slots:
    void SlotNameChanged();
    void SlotExpandFolder(bool expand);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// False for a group folder's row, and for a media-tree payload that carries the row's own folder
// (or a folder holding it): a folder never goes into itself. A payload without folders is allowed.
LORVEX_APP_API bool MediaTreePayloadAllowed(const BinFolderTreeWidget* row, const QDropEvent* event);
// Whether the row takes the drag: allowed bin items, or file URLs of which at least one has an
// accepted suffix (then as a copy).
bool CanDropOnBinFolder(const BinFolderTreeWidget* row, QDropEvent* event);

} // namespace oxel::ui::media
