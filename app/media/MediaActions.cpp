/*
 * Builds the media tree's actions and the context menu that shares them, and carries out what they
 * trigger. Handlers read the tree's current selection or target folder when they run, change the
 * project through the model or helper functions, and often select the result in the tree. The menu
 * picks its entries just before it opens, by grouping mode, search text and selection; several
 * handlers test the same conditions again because shortcuts and signals reach them without the
 * menu. Settings dialogs open without waiting, and the work goes on in a slot when they report
 * that they are finished.
 */
#include <media/MediaActions.h>

#include <media/AbstractMediaWidget.h>
#include <media/MediaImport.h>
#include <media/MediaTransfer.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>

#include <common/dialogs/ImageSettingsDialog.h>
#include <common/dialogs/MediaSettingsDialog.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <common/document/RelinkAsset.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/ModalRunners.h>
#include <kit/ScopedActionHider.h>
#include <kit/ShortcutsController.h>
#include <kit/Theme.h>
#include <media/CameraTrackingDialog.h>
#include <model/CommandProcessor.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>

#include <settings/ApplicationSettings.h>

#include <shell/ShowInFileManager.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <project/Project.h>

#include <media/KtAbstractMediaFile.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>

#include <array>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

// The three import choosers share this one setting, so the folder used for an image sequence is
// also where the next media or camera tracking import starts.
constexpr char kSettingsGroup[] = "AddMedia";
constexpr char kRecentFolderKey[] = "RecentFolders";

// The choosers are Qt's own, whose filters ignore case: "*.jpg" lists "PHOTO.JPG" as well.
constexpr QFileDialog::Option kChooserOptions = QFileDialog::DontUseNativeDialog;

// Stores a single path and replaces the earlier one; despite the plural key there is no list of
// folders to maintain.
void RememberImportFolder(const QString& folder) {
    SetSettingsString(QLatin1String(kSettingsGroup), QLatin1String(kRecentFolderKey), folder);
}

// The busy cursor for the length of an import.
class BusyCursor {
public:
    // Each cursor set here needs exactly one restore, which the destructor gives on every way out
    // of the scope, early returns and exceptions included. Copying is deleted because a copy would
    // restore a second time.
    BusyCursor() { SetOverrideCursorShape(Qt::BusyCursor); }
    ~BusyCursor() { RestoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// QIcon chooses between its pixmaps by the size asked for, so one action can show the large
// picture in a big button and the 16 pixel one in a menu.
QIcon TwoSizeIcon(const QString& large, const QString& small) {
    QIcon icon;
    icon.addPixmap(QPixmap(large), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap(small), QIcon::Normal, QIcon::Off);
    return icon;
}

// A range test that relies on the asset kinds lying together in the enumeration, from media asset
// to composition asset. A new asset kind placed outside that range would lose its Properties entry
// and could not be the source of a composite shot.
bool IsAssetRow(int type) {
    return type >= DataTypeMediaAsset && type <= DataTypeCompositionAsset;
}

// Gives an empty array both when the clipboard has no data object and when it holds some other
// format, so callers need just the one test for emptiness.
QByteArray ClipboardPayload() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data != nullptr ? data->data(MediaTreeMimeType()) : QByteArray();
}

} // namespace

QString RecentImportFolder() {
    const QString stored = SettingsString(QLatin1String(kSettingsGroup), QLatin1String(kRecentFolderKey));
    return stored.isEmpty() ? DesktopOrHomeFolder() : stored;
}

// This string has two uses that must agree: MediaImportFilter puts it into its list, and
// SlotAddMediaAction passes it as the filter to preselect. If the two texts differed, the chooser
// would find no entry to preselect.
QString GetSupportedMediaFilesFilter() {
    return MediaActions::tr("All Supported Media Files (*.avi *.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff "
                            "*.mpg *.mpeg *.mpe *.m2t "
                            "*.m2ts *.m2v *.m4a *.mts *.ts *.mp3 *.mp4 *.mov *.mxf *.wav *.wma *.wmv)");
}

QString ImageFilesFilter() {
    return MediaActions::tr("Image Files (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff)");
}

// The entries are separated by double semicolons, and a translation has to keep them as well as
// both place markers. The chained arg calls fill the lowest marker left, so the first call
// replaces %1 and the second %2; a percent sign followed by a digit inside an inserted filter
// would upset that order.
QString MediaImportFilter() {
    return MediaActions::tr(
               "All Files (*.*);;%1;;AVI (*.avi);;%2;;MPEG (*.mpg *.mpeg *.mpe *.m2t *.m2ts *.m2v "
               "*.m4a *.mp3 *.mp4 *.mts *.ts);;MP3 Audio (*.mp3);;MP4 (*.mp4);;MXF (*.mxf);;QuickTime "
               "Movie (*.mov);;WAV Audio (*.wav);;Windows Media Audio (*.wma);;Windows Media Video "
               "(*.wmv)")
        .arg(GetSupportedMediaFilesFilter())
        .arg(ImageFilesFilter());
}

QString CameraTrackingFilter() {
    return MediaActions::tr("3D Scene Files (*.ma);;");
}

// The context menu is owned here and deletes its child newMenu with it. The actions are children
// of the MediaActions object, so the raw pointers in the arrays stay valid as long as that object
// lives. The separators are kept because ShowContextMenu has to show them one by one.
struct MediaActions::Private {
    MediaModelPtr model;
    MediaTreeWidget* tree = nullptr;
    std::unique_ptr<QMenu> contextMenu;
    QMenu* newMenu = nullptr;
    std::array<QAction*, ActionCount> actions{};
    QAction* newSeparator = nullptr;
    std::array<QAction*, 3> separators{};
    QList<QAction*> shortcutActions;
};

MediaActions::MediaActions(const MediaModelPtr& model, MediaTreeWidget* tree, const kcore::KtID& panelId,
                           QObject* parent)
    : QObject(parent), m_d(std::make_unique<Private>()) {
    m_d->model = model;
    m_d->tree = tree;
    m_d->contextMenu = std::make_unique<QMenu>();
    m_d->newMenu = new QMenu(tr("New"), m_d->contextMenu.get());

    // A null model or a model without a document is accepted here: the actions are still created,
    // but no shortcut is registered for them.
    const std::shared_ptr<OxelDocument> document = model ? model->Document() : nullptr;
    const std::shared_ptr<ShortcutsController> shortcuts =
        document ? document->GetShortcutsController() : nullptr;
    // Creates one action and files it under its id. A shortcut number of 0 means that none is
    // registered. With onTree set, the action is also added to the tree widget, which lets its key
    // work there without the menu being open; actions without it are reached through a menu or an
    // accessor.
    const auto make = [&](Id id, const QString& text, const QIcon& icon, int shortcut, bool onTree) {
        auto* action = new QAction(icon, text, this);
        m_d->actions[id] = action;
        if (shortcut != 0 && shortcuts)
            shortcuts->RegisterAction(shortcut, action, panelId);
        if (onTree && tree != nullptr)
            tree->addAction(action);
    };
    make(Media, QObject::tr("Media"),
         TwoSizeIcon(QStringLiteral(":/Icons/Special/media.png"), QStringLiteral(":/Icons/16/film.png")), 52,
         true);
    make(CompositeShot, QObject::tr("Composite Shot"),
         TwoSizeIcon(QStringLiteral(":/Icons/Special/composition_large.png"),
                     QStringLiteral(":/Icons/16/composition.png")),
         50, true);
    make(Plane, QObject::tr("Plane"),
         TwoSizeIcon(QStringLiteral(":/Icons/Special/plane.png"), QStringLiteral(":/Icons/16/layer.png")), 51,
         true);
    m_d->shortcutActions = {m_d->actions[Media], m_d->actions[CompositeShot], m_d->actions[Plane]};
    make(ImageSequence, QObject::tr("Image Sequence"),
         TwoSizeIcon(QStringLiteral(":/Icons/Special/image_stream.png"),
                     QStringLiteral(":/Icons/16/blank.png")),
         0, false);
    make(CameraTracking, QObject::tr("3D Camera Tracking Data"),
         TwoSizeIcon(QStringLiteral(":/Icons/Special/camera_tracking.png"),
                     QStringLiteral(":/Icons/16/blank.png")),
         0, false);
    make(Folder, tr("Folder"), QIcon(), 0, false);
    make(Cut, tr("Cut"), QIcon(), 11, true);
    make(Copy, tr("Copy"), QIcon(), 12, true);
    make(Paste, tr("Paste"), QIcon(), 13, true);
    make(Duplicate, tr("Duplicate"), QIcon(), 14, true);
    make(Rename, tr("Rename"), QIcon(), 10, true);
    make(Reload, tr("Reload"), QIcon(), 0, false);
    make(Properties, tr("Properties"), QIcon(), 0, false);
    make(OpenFileLocation, tr("Open File Location..."), QIcon(), 0, false);
    make(MakeCompositeShot, tr("Make Composite Shot"), QIcon(), 0, false);
    make(Relink, tr("Relink..."), QIcon(), 0, false);
    make(Remove, tr("Remove"), QIcon(), 9, true);
    // Select All is added to the tree but to neither menu below, so within this class its shortcut
    // is the way to trigger it.
    make(SelectAll, tr("Select All"), QIcon(), 15, true);
    make(CollapseAll, tr("Collapse All"), QIcon(), 0, true);

    m_d->newMenu->addAction(m_d->actions[CompositeShot]);
    m_d->newMenu->addAction(m_d->actions[Plane]);
    // Kept in a member since it stands directly above Folder and has to vanish together with it;
    // otherwise the New menu would end in a stray line.
    m_d->newSeparator = m_d->newMenu->addSeparator();
    m_d->newMenu->addAction(m_d->actions[Folder]);

    // The order of these calls is the order on screen. Visibility is decided afresh at each
    // opening, so an entry added here also needs a matching show call in ShowContextMenu, or it
    // stays hidden.
    QMenu& menu = *m_d->contextMenu;
    menu.addMenu(m_d->newMenu);
    menu.addAction(m_d->actions[Media]);
    menu.addAction(m_d->actions[ImageSequence]);
    menu.addAction(m_d->actions[CameraTracking]);
    m_d->separators[0] = menu.addSeparator();
    for (Id id : {Cut, Copy, Paste, Duplicate})
        menu.addAction(m_d->actions[id]);
    m_d->separators[1] = menu.addSeparator();
    for (Id id : {Remove, Rename, Reload, OpenFileLocation, MakeCompositeShot, Relink})
        menu.addAction(m_d->actions[id]);
    m_d->separators[2] = menu.addSeparator();
    menu.addAction(m_d->actions[Properties]);
    menu.addAction(m_d->actions[CollapseAll]);

    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &MediaActions::SlotCheckPasteAction);
    if (tree != nullptr) {
        connect(tree, &MediaTreeWidget::SignalAddMedia, this, &MediaActions::SlotAddMediaAction);
        connect(tree, &MediaTreeWidget::SignalRemoveSelection, this, &MediaActions::SlotRemoveAction);
    }
    // These two signals bracket the time the menu is open, so the longer menu labels are in place
    // only then and other users of the same actions keep the short ones.
    connect(&menu, &QMenu::aboutToShow, this, &MediaActions::SlotAboutToShowMenu);
    connect(&menu, &QMenu::aboutToHide, this, &MediaActions::SlotAboutToHideMenu);
    // The table takes member functions without arguments that return void. SlotRemoveAction
    // returns a bool, which SlotCutAction needs, so its action is connected separately through a
    // lambda that drops the result.
    const std::pair<Id, void (MediaActions::*)()> handlers[] = {
        {Media, &MediaActions::SlotAddMediaAction},
        {ImageSequence, &MediaActions::SlotAddImageSequenceAction},
        {CameraTracking, &MediaActions::SlotAddCameraTrackingAction},
        {CompositeShot, &MediaActions::SlotNewCompositeShotAction},
        {Plane, &MediaActions::SlotNewPlaneAction},
        {Folder, &MediaActions::SlotNewFolderAction},
        {Cut, &MediaActions::SlotCutAction},
        {Copy, &MediaActions::SlotCopyAction},
        {Paste, &MediaActions::SlotPasteAction},
        {Duplicate, &MediaActions::SlotDuplicateAction},
        {Rename, &MediaActions::SlotRenameAction},
        {Reload, &MediaActions::SlotReloadAsset},
        {Properties, &MediaActions::SlotPropertiesAction},
        {OpenFileLocation, &MediaActions::SlotOpenFileLocation},
        {MakeCompositeShot, &MediaActions::SlotMakeCompositeShot},
        {Relink, &MediaActions::SlotRelinkAsset},
        {SelectAll, &MediaActions::SlotSelectAllAction},
        {CollapseAll, &MediaActions::SlotCollapseAllAction},
    };
    for (const auto& [id, handler] : handlers)
        connect(m_d->actions[id], &QAction::triggered, this, handler);
    connect(m_d->actions[Remove], &QAction::triggered, this, [this] { SlotRemoveAction(); });
    // The clipboard signal reports later changes only, so the starting state of Paste has to be
    // worked out once by hand.
    SlotCheckPasteAction();
}

MediaActions::~MediaActions() = default;

QAction* MediaActions::Action(Id id) const {
    // An id outside 0 to ActionCount - 1 gives null instead of reading past the array.
    return id >= 0 && id < ActionCount ? m_d->actions[id] : nullptr;
}
QList<QAction*> MediaActions::ShortcutActions() const {
    return m_d->shortcutActions;
}
QAction* MediaActions::MediaAction() const {
    return m_d->actions[Media];
}
QAction* MediaActions::ImageSequenceAction() const {
    return m_d->actions[ImageSequence];
}
QAction* MediaActions::CameraTrackingAction() const {
    return m_d->actions[CameraTracking];
}
QAction* MediaActions::CompositeShotAction() const {
    return m_d->actions[CompositeShot];
}
QAction* MediaActions::PlaneAction() const {
    return m_d->actions[Plane];
}
QMenu* MediaActions::ContextMenu() const {
    return m_d->contextMenu.get();
}
QMenu* MediaActions::NewMenu() const {
    return m_d->newMenu;
}

// --- the context menu ----------------------------------------------------------------------------

bool MediaActions::eventFilter(QObject* watched, QEvent* event) {
    // Reacts to context menu events of the tree's viewport and no other object. The event is then
    // handed to the base class, whose result decides whether it travels on.
    if (event->type() == QEvent::ContextMenu && m_d->tree != nullptr && watched == m_d->tree->viewport())
        ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    return QObject::eventFilter(watched, event);
}

void MediaActions::ShowContextMenu(const QPoint& globalPos) {
    MediaTreeWidget* tree = m_d->tree;
    if (tree == nullptr)
        return;
    const auto show = [this](Id id) { m_d->actions[id]->setVisible(true); };
    const int group = tree->GroupMode();
    const QString search = tree->SearchText();
    {
        // What the menu greys out for this selection is given back when it closes: the shortcut
        // would stay dead otherwise.
        const ScopedEnabledStates keepEnabled({m_d->actions[Paste]});
        // A payload with folders has no place to go while rows are grouped by media or narrowed by
        // a search. The saved state above must be taken before this line, or the disabled state
        // would be the one given back.
        if ((group == MediaTreeWidget::kGroupByMedia || !search.isEmpty()) &&
            MediaTransfer::HasFolders(ClipboardPayload()))
            m_d->actions[Paste]->setEnabled(false);
        // Starts from a menu with everything hidden and then shows what fits. The list holds the
        // top-level entries only, so Composite Shot, Plane and Folder inside the New menu are set
        // separately. The hider must live until the menu has closed, which is why ExecMenu is
        // called inside this block.
        const ScopedActionHider hider(m_d->contextMenu->actions());
        m_d->newMenu->menuAction()->setVisible(true);
        show(CompositeShot);
        show(Plane);
        // New folders make sense only when the tree shows the real folder structure: grouped by
        // folder and not filtered by a search. The same flag decides below whether a single row of
        // any kind may be renamed.
        const bool folders = group == MediaTreeWidget::kGroupByFolder && search.isEmpty();
        m_d->actions[Folder]->setVisible(folders);
        m_d->newSeparator->setVisible(folders);
        for (Id id : {Media, ImageSequence, CameraTracking})
            show(id);
        m_d->separators[0]->setVisible(true);

        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        if (selected.isEmpty()) {
            show(Paste);
            m_d->separators[1]->setVisible(true);
            show(CollapseAll);
        } else {
            // These entries suit a selection of any size and mix of rows. The ones that need
            // exactly one row are added in the next block.
            for (Id id : {Cut, Copy, Paste, Duplicate, Remove, Reload})
                show(id);
            m_d->separators[1]->setVisible(true);
        }
        if (selected.size() == 1) {
            const auto* row = static_cast<const TreeWidgetItem*>(selected.front());
            const int type = row->Type();
            // In folder mode without a search, folders and assets can both be renamed. Grouped by
            // media, only rows that are not folders qualify. With a search active in folder mode
            // neither half holds, so Rename stays hidden.
            if (folders || (group == MediaTreeWidget::kGroupByMedia && !row->IsFolder()))
                show(Rename);
            const project::AssetPtr asset = IsAssetRow(type) ? m_d->model->FindAsset(row->ID()) : nullptr;
            const bool hasWidget = tree->WidgetByID(row->ID()) != nullptr;
            if (type == DataTypeBinFolder) {
                m_d->separators[2]->setVisible(true);
                show(CollapseAll);
            } else if (type == DataTypeMediaAsset && hasWidget && asset) {
                // The cast is unchecked and rests on the row's type agreeing with the type of the
                // asset found under its id.
                const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
                // A missing file offers Relink and nothing else from this group. Any other state
                // offers the file location, and a composite shot additionally needs status Ok and
                // an opened file that reports 0. A file that exists but failed to load therefore
                // gets Open File Location without Make Composite Shot.
                if (media->MediaFileStatus() == project::MediaAsset::Missing) {
                    show(Relink);
                } else {
                    show(OpenFileLocation);
                    const kstw::media::KtAbstractMediaFile* file = media->MediaFile();
                    if (media->MediaFileStatus() == project::MediaAsset::Ok && file != nullptr &&
                        file->Status() == 0)
                        show(MakeCompositeShot);
                }
            } else if (type == DataTypeImageAsset && hasWidget && asset) {
                const auto image = std::static_pointer_cast<project::ImageAsset>(asset);
                // Images follow the same pattern with plain numbers: status 1 gives Relink, 0
                // gives both file location and Make Composite Shot, and any other value gives the
                // file location alone.
                if (image->Status() == 1) {
                    show(Relink);
                } else {
                    show(OpenFileLocation);
                    if (image->Status() == 0)
                        show(MakeCompositeShot);
                }
            } else if (type == DataTypeSolidAsset || type == DataTypeCompositionAsset) {
                show(MakeCompositeShot);
            }
            if (IsAssetRow(type)) {
                m_d->separators[2]->setVisible(true);
                show(Properties);
            }
        }
        ExecMenu(*m_d->contextMenu, globalPos);
    }
    // The enabled state given back at the end of the block dates from before the menu opened. If
    // Copy was chosen in the menu, the clipboard has changed since and Paste may now be possible,
    // so its state is computed again from the clipboard.
    SlotCheckPasteAction();
}

void MediaActions::SlotAboutToShowMenu() {
    m_d->actions[Media]->setText(tr("Import..."));
    m_d->actions[ImageSequence]->setText(tr("Import Image Sequence..."));
    m_d->actions[CameraTracking]->setText(tr("Import 3D Camera Tracking Data..."));
    m_d->actions[CompositeShot]->setText(tr("Composite Shot..."));
    m_d->actions[Plane]->setText(tr("Plane..."));
}

void MediaActions::SlotAboutToHideMenu() {
    // These repeat the labels of the constructor, in the same QObject translation context. A label
    // changed there must be changed here too, or it would revert after the menu has been opened
    // once.
    m_d->actions[Media]->setText(QObject::tr("Media"));
    m_d->actions[ImageSequence]->setText(QObject::tr("Image Sequence"));
    m_d->actions[CameraTracking]->setText(QObject::tr("3D Camera Tracking Data"));
    m_d->actions[CompositeShot]->setText(QObject::tr("Composite Shot"));
    m_d->actions[Plane]->setText(QObject::tr("Plane"));
}

void MediaActions::SlotCheckPasteAction() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // Looks at the format only, not at the content. Whether a payload with folders may be pasted
    // in the current view is decided in ShowContextMenu and SlotPasteAction.
    m_d->actions[Paste]->setEnabled(data != nullptr && data->hasFormat(MediaTreeMimeType()));
}

// --- imports -------------------------------------------------------------------------------------

void MediaActions::SlotAddMediaAction() {
    const QStringList files =
        ChooseOpenFileNames(m_d->tree, tr("Import"), RecentImportFolder(), MediaImportFilter(),
                            GetSupportedMediaFilesFilter(), kChooserOptions);
    if (files.isEmpty())
        return;
    const BusyCursor busy;
    // For files this stores the directory that holds the first one: /clips/a.mov leaves /clips. It
    // happens before the import, so the folder is kept whatever becomes of the files.
    RememberImportFolder(QFileInfo(files.front()).absolutePath());
    const kcore::KtID first = MediaModel::AddNewMedia(m_d->model, m_d->tree->TargetFolder(), files);
    m_d->tree->SelectItem(first);
}

void MediaActions::SlotAddImageSequenceAction() {
    const QString folder = ChooseExistingFolder(m_d->tree, tr("Import Image Sequence"), RecentImportFolder(),
                                                QFileDialog::ShowDirsOnly | kChooserOptions);
    if (folder.isEmpty())
        return;
    const BusyCursor busy;
    // Here the chosen folder itself is stored, not its parent, so the next chooser opens inside
    // the sequence folder.
    RememberImportFolder(folder);
    const project::AssetPtr asset = AddImageSequence(m_d->model, m_d->tree->TargetFolder(), folder);
    m_d->tree->SelectItem(asset->ID());
}

void MediaActions::SlotAddCameraTrackingAction() {
    const QString path = ChooseOpenFileName(m_d->tree, tr("Import 3D Camera Tracking Data"),
                                            RecentImportFolder(), CameraTrackingFilter(), kChooserOptions);
    if (path.isEmpty())
        return;
    const QFileInfo scene(path);
    RememberImportFolder(scene.absolutePath());
    CameraTrackingFactory::FileInfo info(QString(), 0.0, 0, CameraTrackingFactory::YUp, QString());
    {
        // The inner block ends before the dialog is created, so the busy cursor covers the reading
        // of the scene but not the time the user spends in the dialog.
        const BusyCursor busy;
        // A scene that fails the first pass still reaches the dialog; the import reports it.
        CameraTrackingFactory::ReadFileInfo(scene.absoluteFilePath(), info);
        info.filePath = scene.absoluteFilePath();
        if (!info.videoPath.isEmpty()) {
            // This asset only tests whether the footage named by the scene can be used; it is not
            // inserted into the project here. If it can't be created or its status is not Ok, the
            // path is cleared and the dialog starts without footage.
            const project::MediaAssetPtr footage = m_d->model->Project()->Media().CreateMediaAsset(
                QDir::toNativeSeparators(info.videoPath).toStdWString());
            if (!footage || footage->MediaFileStatus() != project::MediaAsset::Ok)
                info.videoPath.clear();
        }
    }
    auto* dialog = new CameraTrackingDialog(info, m_d->tree);
    connect(dialog, &CameraTrackingDialog::SignalFinished, this,
            &MediaActions::SlotImportCameraTrackingFromDialog);
    // Returns at once. The import continues in SlotImportCameraTrackingFromDialog with the values
    // the dialog hands over, so nothing after this call may count on a finished import.
    dialog->open();
}

void MediaActions::SlotImportCameraTrackingFromDialog(CameraTrackingFactory::FileInfo info) {
    const BusyCursor busy;
    // Read when the dialog finishes, not when it was opened, so the folder that is the target at
    // that moment receives the items.
    const project::BinFolderPtr target = m_d->tree->TargetFolder();
    project::CompositionAssetPtr shot;
    const CameraTrackingFactory::ImportResult result = CameraTrackingFactory::ImportComposition(info, shot);
    CameraTrackingFactory::ShowImportError(m_d->tree, result);
    if (result != CameraTrackingFactory::NoError || !shot)
        return;
    // Opened after the failure return, so a failed import starts no transaction. Both InsertAsset
    // calls below fall inside it.
    const ScopedTransaction transaction(tr("Add New 3D Camera Tracking Data"));
    // The path comes back from the dialog, so it is tested anew. Footage that is gone or unusable
    // just skips this block, and the shot is inserted without a footage layer.
    if (!info.videoPath.isEmpty() && QFile::exists(info.videoPath)) {
        const project::MediaAssetPtr footage = m_d->model->Project()->Media().CreateMediaAsset(
            QDir::toNativeSeparators(info.videoPath).toStdWString());
        const kstw::media::KtAbstractMediaFile* file = footage ? footage->MediaFile() : nullptr;
        if (footage && footage->MediaFileStatus() == project::MediaAsset::Ok && file != nullptr &&
            file->Status() == 0) {
            // The footage goes into the project ahead of the shot, so the asset that the shot's
            // layer refers to is already there when the shot arrives.
            InsertAsset(m_d->model, target, footage, 0);
            const project::AssetLayerPtr layer = project::AssetLayer::Create(footage);
            const double rate = shot->Settings().FrameRate();
            // The layer's length is counted at the shot's frame rate, not the footage's own. Video
            // decides when there is any, audio otherwise, and with neither the end stays 0. Ten
            // seconds of footage in a shot at 24 frames per second should give an end of about
            // 240.
            int end = 0;
            if (const project::MediaVideoStreamPtr video =
                    footage->HasVideo() ? footage->VideoStream() : nullptr)
                end = video->FrameCount(rate);
            else if (const project::MediaAudioStreamPtr audio =
                         footage->HasAudio() ? footage->AudioStream() : nullptr)
                end = audio->FrameCount(rate);
            layer->SetEndFrame(end);
            // The layer is put straight into the shot without a command, since the shot is not yet
            // in the project; the InsertAsset call further down brings it in with its layer.
            shot->InsertLayer(0, layer);
            layer->SetParentComposition(shot);
            layer->SetDimensions(project::LayerDimensions::Dimensions2D);
        }
    }
    InsertAsset(m_d->model, target, shot, 0);
    m_d->tree->SelectItem(shot->ID());
    if (const std::shared_ptr<OxelDocument> document = m_d->model->Document()) {
        document->GetSignalSlotController()->EmitOpenComposition(shot->ID());
        document->CheckVideoMemory(shot->Width(), shot->Height(), true);
    }
}

// --- new items -----------------------------------------------------------------------------------

void MediaActions::SlotNewCompositeShotAction() {
    auto* dialog = new CompositionSettingsDialog(m_d->model->Project(), nullptr, false, m_d->tree);
    // The dialog only gathers settings. The tree's slot receives the finished signal and creates
    // the item, as it also does for planes and for composite shots made from an asset.
    connect(dialog, &CompositionSettingsDialog::SignalFinished, m_d->tree,
            &MediaTreeWidget::SlotInsertCompositionAssetFromDialog);
    dialog->open();
}

void MediaActions::SlotNewPlaneAction() {
    auto* dialog = new PlaneSettingsDialog(m_d->model->Project(), nullptr, m_d->tree);
    connect(dialog, &PlaneSettingsDialog::SignalFinished, m_d->tree,
            &MediaTreeWidget::SlotInsertSolidAssetFromDialog);
    dialog->open();
}

void MediaActions::SlotNewFolderAction() {
    if (m_d->tree->GroupMode() != MediaTreeWidget::kGroupByFolder)
        return;
    const project::BinFolderPtr target = m_d->tree->TargetFolder();
    // Asks whether one more level fits below the target before anything is created, so a refusal
    // leaves the project as it was.
    if (!FoldersFitBelow(m_d->model, target, 1)) {
        TellFoldersTooDeep(m_d->tree);
        return;
    }
    const project::BinFolderPtr folder = NewFolder(m_d->model, target, tr("New Folder"));
    m_d->tree->SelectItem(folder->ID());
    if (AbstractMediaWidget* widget = m_d->tree->WidgetByID(folder->ID()))
        widget->SetRenaming(true);
}

// --- clipboard, duplicate, rename ----------------------------------------------------------------

void MediaActions::SlotCopyAction() {
    // With nothing to copy the clipboard keeps what it had, rather than being overwritten with an
    // empty payload.
    const QByteArray payload = m_d->tree->SelectionPayload();
    if (payload.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setData(MediaTreeMimeType(), payload);
    // The clipboard takes ownership of the data object, so it must not be deleted or used here
    // afterwards.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void MediaActions::SlotCutAction() {
    const QByteArray payload = m_d->tree->SelectionPayload();
    // The payload has to be taken before the removal, while the selected items still exist. The
    // clipboard is written only after the removal went through: answering No to the question
    // leaves both project and clipboard untouched.
    if (payload.isEmpty() || !SlotRemoveAction())
        return;
    auto* data = new QMimeData;
    data->setData(MediaTreeMimeType(), payload);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void MediaActions::SlotPasteAction() {
    const project::BinFolderPtr target = m_d->tree->TargetFolder();
    const QByteArray payload = ClipboardPayload();
    if (payload.isEmpty())
        return;
    const bool typeGroups = m_d->tree->ShowsTypeGroups();
    // The menu greys out Paste in such a view, but the shortcut gets here without passing through
    // the menu, so the rule is enforced again.
    if (typeGroups && MediaTransfer::HasFolders(payload))
        return;
    try {
        m_d->tree->SelectItems(MediaTransfer::Paste(m_d->model, payload, target, typeGroups));
    } catch (const FoldersTooDeep&) {
        TellFoldersTooDeep(m_d->tree);
    }
}

void MediaActions::SlotDuplicateAction() {
    QList<project::BinFolderPtr> folders;
    QList<project::AssetPtr> assets;
    m_d->tree->CollectSelection(folders, assets);
    if (folders.isEmpty() && assets.isEmpty())
        return;
    kcore::KtList<kcore::KtID> created;
    MediaModel::DuplicateItems(m_d->model, folders, assets, created);
    m_d->tree->SelectItems(created);
}

void MediaActions::SlotRenameAction() {
    const QList<QTreeWidgetItem*> selected = m_d->tree->selectedItems();
    if (selected.size() != 1)
        return;
    const auto* row = static_cast<const TreeWidgetItem*>(selected.front());
    const int type = row->Type();
    // Accepts real folders and assets. The headings that merely group rows are refused, as is any
    // type outside the range from bin folder to composition asset.
    if (row->IsGroupFolder() || type < DataTypeBinFolder || type > DataTypeCompositionAsset)
        return;
    if (AbstractMediaWidget* widget = m_d->tree->WidgetByID(row->ID()))
        widget->SetRenaming(false);
}

// --- the selected asset's file -------------------------------------------------------------------

void MediaActions::SlotReloadAsset() {
    QList<project::BinFolderPtr> folders;
    QList<project::AssetPtr> assets;
    m_d->tree->CollectSelection(folders, assets);
    if (folders.isEmpty() && assets.isEmpty())
        return;
    QList<project::AssetPtr> reloaded;
    // Selected folders are first expanded to the assets they contain, then the directly selected
    // assets are added. Solids and composite shots may be in the list, but the loop below passes
    // them over because only media and image assets are reloaded.
    for (const project::BinFolderPtr& folder : std::as_const(folders))
        MediaModel::CollectFolderAssets(folder, reloaded);
    reloaded.append(assets);
    for (const project::AssetPtr& asset : std::as_const(reloaded))
        if (asset->Type() == project::AssetType::MediaAsset ||
            asset->Type() == project::AssetType::ImageAsset)
            MediaModel::ReloadAsset(m_d->model, asset);
    // Done once after the whole loop, not for each asset, so a large selection costs a single
    // refresh.
    if (const std::shared_ptr<OxelDocument> document = m_d->model->Document())
        RefreshCurrentTimeline(*document);
}

namespace {

// The one selected row, or null.
const TreeWidgetItem* SingleSelectedRow(const MediaTreeWidget* tree) {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.size() == 1 ? static_cast<const TreeWidgetItem*>(selected.front()) : nullptr;
}

} // namespace

void MediaActions::SlotPropertiesAction() {
    const TreeWidgetItem* row = SingleSelectedRow(m_d->tree);
    if (row != nullptr && IsAssetRow(row->Type()))
        m_d->tree->SlotShowAssetProperties(row->ID());
}

void MediaActions::SlotOpenFileLocation() {
    const TreeWidgetItem* row = SingleSelectedRow(m_d->tree);
    if (row == nullptr)
        return;
    const project::AssetPtr asset = m_d->model->FindAsset(row->ID());
    if (!asset)
        return;
    // Stays empty for solids and composite shots, which have no file path to take here, and the
    // test below then ends the action quietly.
    QString path;
    if (asset->Type() == project::AssetType::MediaAsset)
        path = QString::fromStdWString(std::static_pointer_cast<project::MediaAsset>(asset)->Filename());
    else if (asset->Type() == project::AssetType::ImageAsset)
        path = QString::fromStdWString(std::static_pointer_cast<project::ImageAsset>(asset)->Filename());
    if (path.isEmpty())
        return;
    shell::ShowInFileManager(QFileInfo(path).absoluteFilePath());
}

void MediaActions::SlotMakeCompositeShot() {
    const TreeWidgetItem* row = SingleSelectedRow(m_d->tree);
    // Only an asset can be the source; the menu offers the action for assets only.
    const project::AssetPtr source =
        row != nullptr && IsAssetRow(row->Type()) ? m_d->model->FindAsset(row->ID()) : nullptr;
    if (!source)
        return;
    auto* dialog = new CompositionSettingsDialog(m_d->model->Project(), source, false, m_d->tree);
    connect(dialog, &CompositionSettingsDialog::SignalFinished, m_d->tree,
            &MediaTreeWidget::SlotMakeCompositeFromAsset);
    dialog->open();
}

void MediaActions::SlotRelinkAsset() {
    const TreeWidgetItem* row = SingleSelectedRow(m_d->tree);
    const project::AssetPtr asset = row != nullptr ? m_d->model->FindAsset(row->ID()) : nullptr;
    const std::shared_ptr<OxelDocument> document = m_d->model->Document();
    if (!asset || !document)
        return;
    // Uses the same conditions under which the menu offers Relink. An asset of another kind, or
    // one whose file is not missing, leaves the flag false and nothing happens.
    bool missing = false;
    if (asset->Type() == project::AssetType::MediaAsset)
        missing = std::static_pointer_cast<project::MediaAsset>(asset)->MediaFileStatus() ==
                  project::MediaAsset::Missing;
    else if (asset->Type() == project::AssetType::ImageAsset)
        missing = std::static_pointer_cast<project::ImageAsset>(asset)->Status() == 1;
    if (missing)
        RelinkAsset(asset, *document, m_d->tree);
}

// --- removal -------------------------------------------------------------------------------------

bool MediaActions::SlotRemoveAction() {
    // The result tells SlotCutAction whether the removal was carried out: false for an empty
    // selection or a refused question, true once the items have been removed.
    if (m_d->tree->selectedItems().isEmpty())
        return false;
    QList<project::BinFolderPtr> folders;
    QList<project::AssetPtr> assets;
    m_d->tree->CollectSelection(folders, assets);
    // One asset in use is enough to ask, so the search stops at the first hit. Directly selected
    // assets are tried first, and folders are searched only if none of those is used.
    bool used = false;
    for (const project::AssetPtr& asset : std::as_const(assets))
        if (!asset->Instances().IsEmpty()) {
            used = true;
            break;
        }
    for (const project::BinFolderPtr& folder : std::as_const(folders)) {
        if (used)
            break;
        QList<project::AssetPtr> inside;
        MediaModel::CollectFolderAssets(folder, inside);
        for (const project::AssetPtr& asset : std::as_const(inside))
            if (!asset->Instances().IsEmpty()) {
                used = true;
                break;
            }
    }
    // The question appears only when something is in use, and No is the default button. Every
    // answer other than Yes stops here, before the transaction is opened.
    if (used &&
        AskQuestion(
            m_d->tree,
            tr("Your selection is used on at least one timeline. Are you sure you want to remove it from "
               "your project?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return false;
    const ScopedTransaction transaction(tr("Remove Selected Asset(s)"));
    for (const project::BinFolderPtr& folder : std::as_const(folders))
        m_d->model->RemoveFolder(folder->ID());
    for (const project::AssetPtr& asset : std::as_const(assets))
        m_d->model->RemoveAsset(asset->ID());
    return true;
}

void MediaActions::SlotSelectAllAction() {
    m_d->tree->selectAll();
}

void MediaActions::SlotCollapseAllAction() {
    m_d->tree->CollapseAll();
}

} // namespace oxel::ui::media
