#pragma once
// The media panel's commands: its actions with their texts, icons and shortcuts, the media tree's
// context menu (showing only the entries that apply to the selection), and what each action does:
// import media files, an image sequence or camera-tracking data, new composite shots, planes and
// folders, cut, copy, paste, duplicate, rename, reload, properties, open file location, make a
// composite shot, relink, remove (asking first when the selection is used on a timeline), select
// all and collapse all. One per panel; the panel puts some of the actions on its buttons and makes
// this the event filter of the tree's viewport. GUI thread only.

#include <media/MediaModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>
#include <tracking/CameraTrackingFactory.h>

#include <kcore/KtID.h>

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QPoint;

namespace oxel::ui::media {

class MediaTreeWidget;

// The folder the import choosers open in: the last one imported from, else the desktop (or the
// home folder when there is no desktop folder).
QString RecentImportFolder();
LORVEX_APP_API QString GetSupportedMediaFilesFilter();
QString ImageFilesFilter();
LORVEX_APP_API QString MediaImportFilter();
QString CameraTrackingFilter();

class MediaActions : public QObject {
    Q_OBJECT

public:
    // In the order the actions are made.
    enum Id : int {
        Media,
        CompositeShot,
        Plane,
        ImageSequence,
        CameraTracking,
        Folder,
        Cut,
        Copy,
        Paste,
        Duplicate,
        Rename,
        Reload,
        Properties,
        OpenFileLocation,
        MakeCompositeShot,
        Relink,
        Remove,
        SelectAll,
        CollapseAll,
        ActionCount
    };

    LORVEX_APP_API MediaActions(const MediaModelPtr& model, MediaTreeWidget* tree, const kcore::KtID& panelId,
                                QObject* parent);
    ~MediaActions() override;

    LORVEX_APP_API QAction* Action(Id id) const;
    // Media, Composite Shot and Plane: the panel keeps their shortcuts on.
    LORVEX_APP_API QList<QAction*> ShortcutActions() const;
    LORVEX_APP_API QAction* MediaAction() const;
    QAction* ImageSequenceAction() const;
    QAction* CameraTrackingAction() const;
    QAction* CompositeShotAction() const;
    QAction* PlaneAction() const;
    LORVEX_APP_API QMenu* ContextMenu() const;
    QMenu* NewMenu() const;

    // A context-menu event on the tree's viewport opens the tree's menu there.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowContextMenu(const QPoint& globalPos);

public slots:
    void SlotCheckPasteAction();
    void SlotAddMediaAction();
    void SlotAddImageSequenceAction();
    void SlotAddCameraTrackingAction();
    void SlotNewCompositeShotAction();
    void SlotNewPlaneAction();
    void SlotNewFolderAction();
    void SlotCutAction();
    LORVEX_APP_API void SlotCopyAction();
    void SlotPasteAction();
    void SlotDuplicateAction();
    void SlotRenameAction();
    void SlotReloadAsset();
    void SlotPropertiesAction();
    void SlotOpenFileLocation();
    void SlotMakeCompositeShot();
    void SlotRelinkAsset();
    // Whether the selection was removed: false for none, or when the user declined.
    LORVEX_APP_API bool SlotRemoveAction();
    void SlotSelectAllAction();
    void SlotCollapseAllAction();
    void SlotAboutToShowMenu();
    void SlotAboutToHideMenu();
    LORVEX_APP_API void SlotImportCameraTrackingFromDialog(common::CameraTrackingFactory::FileInfo info);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::media
