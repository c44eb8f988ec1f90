/*
 * Builds the frameless main window, which stacks the screens between a ribbon and a status bar,
 * and runs the new, open, save and close commands. Opening or making a project passes
 * BeginProjectSwitch and AskToSaveChanges first; SwitchToProject then takes the old screens and
 * model down before the engines and the document get the new project. Screen changes travel
 * through the model: the caller sets the current screen and notifies, and OnDataChanged answers
 * with ShowCurrentScreen. The undo stack's clean state decides whether there are unsaved changes.
 * Messages arrive by the native window handle, so the registration has to follow that handle
 * whenever it changes.
 */
#include <model/MetadataKeys.h>
#include <window/MainAppWindow.h>

#include <common/application/OxelApplication.h>
#include <common/application/ProjectFile.h>
#include <common/dialogs/AboutDialog.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/document/AssetFileMonitor.h>
#include <common/document/OxelDocument.h>
#include <common/document/RelinkAsset.h>
#include <common/expressions/ExpressionEngine.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OpenGLChecks.h>
#include <common/gl/OxelRenderContext.h>
#include <kit/FloatingWindow.h>
#include <kit/Icon.h>
#include <kit/Label.h>
#include <kit/ShortcutsController.h>
#include <kit/Theme.h>
#include <kit/WindowBorder.h>
#include <kit/WindowGeometry.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>
#include <model/WindowMessages.h>
#include <screens/AbstractScreen.h>
#include <screens/EffectsLayoutMarshall.h>
#include <screens/EffectsScreen.h>
#include <settings/ApplicationSettings.h>
#include <web/OxelWebAssistant.h>
#include <web/OxelWebControl.h>
#include <window/EditorDefaults.h>
#include <window/OfflineFilesDialog.h>
#include <window/OptionsDialog.h>
#include <window/RibbonBar.h>
#include <window/RibbonWidgets.h>
#include <window/ScreenManager.h>
#include <window/StatusBar.h>

#include <glaro/Glaro.h>
#include <guardipc/GuardSharedBlock.h>
#include <identity/ProgramIdentity.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/TimeCode.h>
#include <vimra/Vimra.h>

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>

#include <cmath>
#include <malloc.h>
#include <stdexcept>
#include <string>

namespace oxel::ui {
namespace {

// With the system frame left out, resizing by the edges falls to the window's own border strips.
// The button hints stay, so that the window manager still offers minimise, maximise and close.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                         Qt::WindowCloseButtonHint;

// The project metadata keys of the current timeline: its kind (1200 the editor sequence, 1404 a
// composite shot) and the composite shot's identifier.
constexpr std::uint32_t kMetadataTimelineKind = common::MetadataKeyTimelineKind;
constexpr std::uint32_t kMetadataTimelineId = common::MetadataKeyTimelineId;

// Null when there is no application object or it holds no document. Code that can run at start-up
// or teardown tests the result; the project commands rely on BeginProjectCommand having done so.
std::shared_ptr<common::OxelDocument> Document() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// What a closed project, its screens and the render lanes' engines free stays with the allocator,
// in the heap arenas of the threads that freed it, until it is given back: over a long session of
// opens and closes the program would keep the most it ever held. The screens go with the deferred
// deletions at the event loop's next turn; the memory is given back after them, in posting order.
// Never while the window itself is being torn down: given back in the middle of that (the marker a
// child of the window), the GL driver's teardown at exit crashed.
void GiveBackFreedMemoryAfterTheScreens(QObject* window) {
    // The marker has no parent, so the window's teardown does not delete it. If the window is gone
    // when the marker goes, the guarded pointer reads null and the heap is left alone.
    auto* marker = new QObject;
    QObject::connect(marker, &QObject::destroyed, [window = QPointer<QObject>(window)] {
        if (window)
            malloc_trim(0);
    });
    // Deferred deletions run in the order they were posted, so a caller has to remove the screens
    // before it calls this function.
    marker->deleteLater();
}

} // namespace

// Meant for a window in its normal state: the constructor calls it only after a restore that did
// not leave the window maximised.
void MainAppWindow::KeepOnAvailableArea() {
    // A geometry stored under another screen or window manager may put the status bar, or the whole
    // window, off the part of the screen that panels leave free.
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    // A centre that lies on no screen, as after a monitor was unplugged, falls back to the primary
    // screen, which brings the window back into view there.
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect kept = KeptOnArea(geometry(), screen->availableGeometry());
    if (kept != geometry())
        setGeometry(kept);
}

// The widgets are raw pointers because the window owns them as their Qt parent. This struct is
// destroyed before the QWidget base deletes those children, so a child must not reach back into it
// while it is being deleted.
struct MainAppWindow::Private {
    WindowSystemModelPtr model;
    // Set when a deactivation was handled to its end, that is with a project open and neither an
    // export nor tracking running. Without it a return to the foreground wakes and refreshes
    // nothing. SwitchToProject also reads it, to start the new project's file watch paused.
    bool wasDeactivated = false;
    std::unique_ptr<common::AssetFileMonitor> assetMonitor;
    std::unique_ptr<common::BorderResizer> resizer;
    QPixmap glow{QStringLiteral(":/Icons/Special/main_window_radial_glow.png")};
    std::shared_ptr<ScreenManager> screenManager;
    QStackedWidget* screens = nullptr;
    RibbonBar* ribbon = nullptr;
    StatusBar* statusBar = nullptr;
    common::WindowBorder* top = nullptr;
    common::WindowBorder* right = nullptr;
    common::WindowBorder* bottom = nullptr;
    common::WindowBorder* left = nullptr;
    // The screens already added to the stack, by their identifier, so that ShowCurrentScreen adds
    // each one once. TakeScreenFromStack has to remove the entry together with the widget.
    QHash<kcore::KtID, QWidget*> stackedScreens;
    // The native handle under which the window is registered for messages. It stays 0 until the
    // end of the constructor, and event() takes 0 to mean that there is no registration to move
    // yet.
    appmessages::WindowHandle handle = 0;
};

// The order matters: ReplaceModel hands the model to the ribbon and the status bar, so both are
// made before it, and the screen manager has to exist before the current screen is first
// announced, because ShowCurrentScreen asks it for the screen. The registration for messages comes
// near the end, when the parts that HandleAppMessage uses are in place.
MainAppWindow::MainAppWindow() : QWidget(nullptr, kWindowFlags), m_d(std::make_unique<Private>()) {
    m_d->assetMonitor = std::make_unique<common::AssetFileMonitor>();
    m_d->resizer = std::make_unique<common::BorderResizer>(this);
    m_d->screens = new QStackedWidget(this);
    m_d->ribbon = new RibbonBar(this);
    m_d->statusBar = new StatusBar(this);
    m_d->top = new common::WindowBorder(common::ZoneTop, this);
    m_d->right = new common::WindowBorder(common::ZoneRight, this);
    m_d->bottom = new common::WindowBorder(common::ZoneBottom, this);
    m_d->left = new common::WindowBorder(common::ZoneLeft, this);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_d->top);
    column->addWidget(m_d->ribbon);
    column->addWidget(m_d->screens);
    column->addWidget(m_d->statusBar);
    column->addWidget(m_d->bottom);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_d->left);
    row->addLayout(column);
    row->addWidget(m_d->right);
    for (common::WindowBorder* strip : Borders())
        strip->installEventFilter(this);

    ReplaceModel();

    m_d->screenManager = std::make_shared<ScreenManager>(this);

    setWindowTitle(QString::fromLatin1(identity::kDisplayName));
    const QSize minimum = common::GetMinimumWindowSize();
    setMinimumSize(minimum);
    setWindowIcon(QIcon(QStringLiteral(":/Icons/Special/lorvex_app_icon.png")));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move((available.width() - minimum.width()) / 2, (available.height() - minimum.height()) / 2);
    }

    m_d->model->SetCurrentScreen(common::ScreenTypeHome);
    m_d->model->NotifyWindow(FieldShowCurrentScreen);
    // No project is open yet. These screens stay disabled until SwitchToProject has succeeded.
    for (const common::ScreenType screen :
         {common::ScreenTypeProject, common::ScreenTypeEffects, common::ScreenTypeExport})
        m_d->ribbon->SetScreenEnabled(screen, false);
    connect(m_d->ribbon, &RibbonBar::SignalSaveProject, this, &MainAppWindow::SlotSaveProject);
    connect(m_d->ribbon, &RibbonBar::SignalCloseApplication, this, &QWidget::close);

    // A stored geometry of another toolkit or platform does not restore either.
    if (!common::RestoreGeometryOnScreens(
            *this, SettingsByteArray(QStringLiteral("MainWindow"), QStringLiteral("Geometry"))))
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (!(windowState() & Qt::WindowMaximized))
        KeepOnAvailableArea();

    // winId() makes the native window if there is none yet. A handle change up to this point finds
    // the stored handle still 0, so event() ignores it and the first registration is the one
    // below.
    m_d->handle = winId();
    appmessages::RegisterReceiver(m_d->handle, this, this);
    // The document has to exist before the window is made: the connection is tried only here, and
    // SlotApplicationActivated does its work through it.
    if (const auto document = Document())
        connect(document->GetSignalSlotController().get(),
                &common::SignalSlotController::SignalApplicationActivated, this,
                &MainAppWindow::SlotApplicationActivated);
}

// The message registration and the models go first, so that neither a message nor a model change
// reaches a window that is half taken down. The screen manager is released while the ribbon, the
// status bar and the stack still stand, since child widgets are deleted only after this body has
// run.
MainAppWindow::~MainAppWindow() {
    appmessages::UnregisterReceiver(m_d->handle, this);
    m_d->ribbon->SetModel(nullptr);
    m_d->statusBar->SetModel(nullptr);
    SetModel(nullptr);
    // The cache worker reports to the status bar: it stops before the children go.
    if (const auto document = Document(); document && document->GetVimra())
        document->GetVimra()->ShutdownCache();
    m_d->screenManager.reset();
}

// Does nothing until the application has its file menu, so it has to be called after the menu was
// made. One call per menu is the rule: a second would connect the commands twice, and one click
// would then run a command two times.
void MainAppWindow::ConnectFileMenu() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    if (app == nullptr || app->GetFileMenuWidget() == nullptr)
        return;
    common::FileMenuWidget* menu = app->GetFileMenuWidget();
    connect(menu, &common::FileMenuWidget::SignalCloseApplication, this, &QWidget::close);
    connect(menu, &common::FileMenuWidget::SignalNewProject, this, &MainAppWindow::SlotNewProject);
    // The casts pick the overload without arguments; a plain pointer to an overloaded slot would
    // be ambiguous.
    connect(menu, &common::FileMenuWidget::SignalLoadProject, this,
            static_cast<void (MainAppWindow::*)()>(&MainAppWindow::SlotLoadProject));
    connect(menu, &common::FileMenuWidget::SignalSaveProject, this, &MainAppWindow::SlotSaveProject);
    connect(menu, &common::FileMenuWidget::SignalSaveAsProject, this,
            static_cast<bool (MainAppWindow::*)()>(&MainAppWindow::SlotSaveAsProject));
    connect(menu, &common::FileMenuWidget::SignalShowOptionsDialog, this,
            &MainAppWindow::SlotShowOptionsDialog);
    // The menu connects its recent projects to the window itself only when the window was set
    // before the menu was made.
    disconnect(menu, &common::FileMenuWidget::SignalOpenRecentProject, this, nullptr);
    connect(menu, &common::FileMenuWidget::SignalOpenRecentProject, this,
            static_cast<void (MainAppWindow::*)(const QString&)>(&MainAppWindow::SlotLoadProject));
    menu->UpdateRecentProjects();
}

void MainAppWindow::HideFileMenu() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    common::FileMenuWidget* menu = app != nullptr ? app->GetFileMenuWidget() : nullptr;
    if (menu != nullptr && menu->isVisible()) {
        menu->hide();
        // Lets the menu disappear from the screen before a dialog opens or a long command keeps
        // the event loop busy. Queued events run here and may change the program's state, so
        // BeginProjectCommand looks at the document only after this has returned.
        QCoreApplication::processEvents();
    }
}

// A true result also promises that Document() is not null, and the commands dereference it on the
// strength of that.
bool MainAppWindow::BeginProjectCommand() {
    HideFileMenu();
    const auto document = Document();
    // A file being read lets events run: a second project change must wait for it.
    return document && !document->IsLoadingProject();
}

// Stricter than BeginProjectCommand, which is what saving uses: a save takes down neither screens
// nor engines, so it is not held up by an export.
bool MainAppWindow::BeginProjectSwitch() {
    if (!BeginProjectCommand())
        return false;
    // As closing is: the switch would take the export screen and the viewers down under the
    // export, and the viewers need the render context, which the export holds on its own thread.
    return !Document()->IsExporting();
}

// True means that the caller may give up the current project: nothing was changed, the changes
// were saved, or the user chose to discard them. False covers every other answer and also a save
// that failed or whose file chooser was dismissed, so a failed save stops the close or the switch
// instead of losing the work.
bool MainAppWindow::AskToSaveChanges() {
    if (common::CommandProcessor::Instance().GetUndoStack()->isClean())
        return true;
    common::MessageBoxRequest request;
    request.icon = QMessageBox::Question;
    request.title = common::PromptTitle();
    request.text = tr("The project has been modified.");
    request.informativeText = tr("Do you want to save your changes?");
    request.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Save;
    switch (common::UserPrompts::Current().MessageBox(this, request)) {
    case QMessageBox::Save:
        return SlotSaveProject();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void MainAppWindow::closeEvent(QCloseEvent* event) {
    const auto document = Document();
    // The export is tested first, so during an export the close is refused without putting the
    // question to the user.
    if ((document && document->IsExporting()) || !AskToSaveChanges()) {
        event->ignore();
        return;
    }
    // From here on the close goes ahead. Geometry and layout are stored only now, so a close that
    // was refused or cancelled writes no settings.
    common::CommandProcessor::Instance().GetUndoStack()->clear();
    SetSettingsByteArray(QStringLiteral("MainWindow"), QStringLiteral("Geometry"), saveGeometry());
    // The layout is taken only from an effects screen that was made in this session. Without one
    // the stored layout stays as it was, rather than being overwritten with an empty one.
    if (m_d->screenManager->HasScreen(common::ScreenTypeEffects)) {
        const QString layout = m_d->screenManager->Screen(common::ScreenTypeEffects)->SaveXml();
        SetSettingsString(QStringLiteral("MainWindow"), QStringLiteral("EditEffectsLayout"),
                          MarkSequencePanelActive(StripLayoutForStorage(layout)));
    }
    if (document && document->GetVimra())
        document->GetVimra()->ClearCacheOlderThan(common::GetDaysToKeepMediaCacheFiles());
    event->accept();
}

namespace {

// The busy cursor, and for an open the mouse held back from the program, until the command ends
// by whatever way.
class BusyCommand {
public:
    explicit BusyCommand(bool holdInput) : m_holdInput(holdInput) {
        common::SetOverrideCursorShape(Qt::BusyCursor);
        if (m_holdInput)
            SetInput(false);
    }
    ~BusyCommand() { End(); }
    // A copy would end the command a second time and take away a cursor override that it had not
    // set.
    BusyCommand(const BusyCommand&) = delete;
    BusyCommand& operator=(const BusyCommand&) = delete;
    // Commands call this by hand before they show a message, which would otherwise appear under
    // the busy cursor and, for an open, with the input still held back. The flag turns the
    // destructor's later call into nothing, so that each override is taken back exactly once.
    void End() {
        if (m_ended)
            return;
        m_ended = true;
        if (m_holdInput)
            SetInput(true);
        common::RestoreOverrideCursor();
    }

private:
    static void SetInput(bool enabled) {
        if (common::OxelApplication* app = common::OxelApplication::Instance())
            app->SetInputEnabled(enabled);
    }
    bool m_holdInput;
    bool m_ended = false;
};

// A new editor sequence with the editor defaults and the default length, taken at its own rate.
project::EditorSequencePtr NewSequence() {
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 0);
    project::AudioVideoSettings& settings = sequence->Settings();
    settings.SetWidth(EditorDefaultWidth());
    settings.SetHeight(EditorDefaultHeight());
    settings.SetFrameRate(EditorDefaultFrameRate());
    settings.SetPixelAspectRatio(static_cast<project::PAR>(EditorDefaultPixelAspectRatio()));
    settings.SetAudioSampleRate(static_cast<project::AudioSamplingRate>(EditorDefaultAudioSampleRate()));
    project::TimeCode length;
    const std::wstring text = common::GetEditorSequenceDefaultLength().toStdWString();
    // The default length is text, parsed at the FrameRate_30 rate, and only its whole seconds are
    // used. They are then turned into frames at the sequence's own rate: ten seconds at 29.97
    // frames per second give trunc(299.7) = 299 frames. Text that cannot be parsed counts as 0
    // seconds and gives a sequence of 0 frames.
    const double parseRate = project::AudioVideoSettings::FrameRateFromEnum(project::FrameRate_30);
    const int seconds =
        project::TimeCode::FromString(text.c_str(), parseRate, length) ? length.TotalSeconds() : 0;
    const int frames = static_cast<int>(std::trunc(seconds * settings.FrameRate()));
    settings.SetFrameCount(frames);
    // The range between the in and out points covers the whole sequence. The out point is the
    // frame count itself and not the last frame's index: 299 frames give 0 to 299.
    sequence->SetInPoint(0);
    sequence->SetOutPoint(frames);
    return sequence;
}

void RecordBitDepth(common::OxelDocument& document, const project::Project& project) {
    // Just two values are recorded: 8 for the 8-bit integer depth and 16 for every other one.
    // Without a shared block nothing is written.
    if (guardipc::GuardSharedBlock* block = document.GetGuardBlock())
        block->renderBitDepth = project.Settings().ColorBitDepth() == project::BPC_8BitInteger ? 8 : 16;
}

QString FileNameOf(const QString& path) {
    // For "/home/a/film.lvjp" the last slash is at index 7, so the text from index 8 is returned,
    // "film.lvjp". Without a slash lastIndexOf gives -1, the start becomes 0 and the whole text is
    // returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void MainAppWindow::SlotNewProject() {
    // Both tests come before anything is taken down, so a Cancel leaves the open project and its
    // screens as they were.
    if (!BeginProjectSwitch() || !AskToSaveChanges())
        return;
    const auto document = Document();
    BusyCommand busy(false);
    // Sent before SwitchToProject removes the screens, because HandleAppMessage can hand a message
    // on only to screens that still exist.
    common::SendTimelineViewsMessage(m_d->handle);
    project::ProjectPtr project = project::Project::Create(document->GetPluginManager());
    project->TextureImageCache().SetTexturesFolderPath(common::ProjectTexturesFolder().toStdWString());
    project->Settings().SetColorBitDepth(static_cast<project::BPC>(common::GetRenderBitDepth()));
    RecordBitDepth(*document, *project);
    // After the depth: the engine gives its scripts the depth it finds when it is made.
    project->SetExpressionEngine(std::make_shared<common::ExpressionEngine>(project));
    if (!project->Sequence())
        project->SetSequence(NewSequence());
    // An empty text means success. The busy state is ended before LeaveFailedSwitch, which shows a
    // message box.
    if (const QString error = SwitchToProject(project); !error.isEmpty()) {
        busy.End();
        LeaveFailedSwitch(error);
        return;
    }
    ShowProjectName(tr("Untitled Project - %1").arg(common::PromptTitle()), tr("Untitled Project"));
    // The screen is set after the switch because SwitchToProject replaces the model; a number set
    // earlier would be lost with the old one.
    m_d->model->SetCurrentScreen(common::ScreenTypeProject);
    m_d->model->NotifyWindow(FieldShowCurrentScreen);
    busy.End();
    EnableProjectCommands();
    CheckProjectVideoMemory();
}

void MainAppWindow::SlotLoadProject() {
    // The empty path makes the other overload show the file chooser.
    SlotLoadProject(QString());
}

void MainAppWindow::SlotLoadProject(const QString& chosen) {
    if (!BeginProjectSwitch() || !AskToSaveChanges())
        return;
    QString path = chosen;
    if (path.isEmpty()) {
        path = ChooseProjectFile(common::FileChooserRequest::OpenFile, tr("Open Project"));
        if (path.isEmpty())
            return;
        // Remembered as soon as a file is chosen, even if reading it then fails. A path that was
        // passed in, from the recent list or the command line, leaves the stored folder alone.
        SetSettingsString(QStringLiteral("RecentFolders"), QStringLiteral("Project"),
                          QFileInfo(path).absolutePath());
    }
    const auto document = Document();
    // Events run while the file is read, so input is held back: the old project is still open at
    // this point and is about to be replaced.
    BusyCommand busy(true);
    common::SendTimelineViewsMessage(m_d->handle);
    project::ProjectPtr project;
    QString currentScreen, openCompositeShots, effectsScreen, exportScreen, errorText, noticeText;
    const int result =
        common::ReadProjectFile(this, path, project, currentScreen, openCompositeShots, effectsScreen,
                                exportScreen, document->GetPluginManager(), errorText, &noticeText);
    // A failed read returns before SwitchToProject, so the old project stays open with its
    // screens. A read that reports success but brings no project is treated as a failure too and
    // gets the last of the three texts.
    if (result != common::ProjectFileOk || !project) {
        busy.End();
        const QString program = common::PromptTitle();
        const QString name = QFileInfo(path).fileName();
        QString text;
        if (result == common::ProjectFileMissing)
            text = tr("%1 cannot find the file:\n\n%2").arg(program, QDir::toNativeSeparators(path));
        else if (result == common::ProjectFileCannotOpen)
            text = tr("%1 cannot open '%2' in order to read it.\n\nCheck the file permissions.")
                       .arg(program, name);
        else
            text = tr("%1 cannot open '%2'.\n\n%3").arg(program, name, errorText);
        common::ShowApplicationMessage(QMessageBox::Critical, this, text);
        return;
    }
    if (!project->Sequence()) {
        // Every file the program writes holds one, but a hand edit or a file written elsewhere may
        // not, and every screen shows the sequence.
        project->SetSequence(NewSequence());
        const QString repair = tr("It held no editor sequence: it opens with an empty one.");
        noticeText = noticeText.isEmpty() ? repair : noticeText + QStringLiteral("\n\n") + repair;
    }
    if (const QString error = SwitchToProject(project); !error.isEmpty()) {
        busy.End();
        LeaveFailedSwitch(error);
        return;
    }
    // Made absolute so that later saves and the recent list do not depend on the working
    // directory. The path is set only after the switch has succeeded.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    project->SetFilename(absolute.toStdWString());
    // These texts belong to the new model, so they can be set only after SwitchToProject has made
    // it. They also go in before the current screen is announced, so that a screen made in answer
    // to that can find them.
    m_d->model->SetOpenCompositeShotsText(openCompositeShots);
    m_d->model->SetEffectsScreenText(effectsScreen);
    m_d->model->SetExportScreenText(exportScreen);
    const QString name = FileNameOf(absolute);
    ShowProjectName(QStringLiteral("%1 - %2").arg(name, common::PromptTitle()), name);
    RememberRecentProject(absolute);
    // toInt gives 0 for text that is not a number, and only the flag tells that from a real 0.
    // Text that is empty, unreadable or outside the range from home to help opens the effects
    // screen.
    bool isNumber = false;
    int screen = currentScreen.toInt(&isNumber);
    if (!isNumber || screen < common::ScreenTypeHome || screen > common::ScreenTypeHelp)
        screen = common::ScreenTypeEffects;
    m_d->model->SetCurrentScreen(screen);
    m_d->model->NotifyWindow(FieldShowCurrentScreen);
    busy.End();
    EnableProjectCommands();
    RecordBitDepth(*document, *project);
    CheckProjectVideoMemory();
    if (!noticeText.isEmpty())
        common::ShowApplicationMessage(QMessageBox::Information, this, noticeText);
    if (common::OfflineFilesDialog::HasOfflineFiles(document)) {
        // open() returns at once, so this slot ends with the dialog still up. That is why the
        // dialog is made on the heap with the window as its parent and not as a local object.
        auto* dialog = new common::OfflineFilesDialog(document, this);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
    }
}

// The result matters to AskToSaveChanges: false means that nothing was saved, whether because the
// command could not begin, no project is open, the chooser was dismissed or the write failed.
bool MainAppWindow::SlotSaveProject() {
    if (!BeginProjectCommand())
        return false;
    const project::ProjectPtr project = Document()->GetProject();
    if (!project)
        return false;
    // A project that has no file yet, such as a new one, needs a path first. The argument only
    // picks the caption "Save Project" instead of "Save Project As".
    if (project->Filename().empty())
        return SlotSaveAsProject(true);
    return SaveToFile(QString::fromStdWString(project->Filename()));
}

bool MainAppWindow::SlotSaveAsProject() {
    return SlotSaveAsProject(false);
}

bool MainAppWindow::SlotSaveAsProject(bool fromSave) {
    if (!BeginProjectCommand() || !Document()->GetProject())
        return false;
    const QString path = ChooseProjectFile(common::FileChooserRequest::SaveFile,
                                           fromSave ? tr("Save Project") : tr("Save Project As"));
    if (path.isEmpty())
        return false;
    return SaveToFile(path);
}

// Callers take an empty result as a dismissed chooser. Opening and saving share one stored folder,
// so each starts where the other last went; with none stored, the desktop or home folder is used.
QString MainAppWindow::ChooseProjectFile(common::FileChooserRequest::Kind kind, const QString& caption) {
    common::FileChooserRequest request;
    request.kind = kind;
    request.caption = caption;
    request.folder = SettingsString(QStringLiteral("RecentFolders"), QStringLiteral("Project"));
    if (request.folder.isEmpty())
        request.folder = common::DesktopOrHomeFolder();
    request.filter = tr("Lorvex Projects (*.lvjp)");
    // Qt's own chooser adds no extension from the filter, and only ".lvjp" opens from the command line.
    request.defaultSuffix = QStringLiteral("lvjp");
    return common::UserPrompts::Current().ChooseFile(this, request);
}

// The document and its project must exist: the callers have tested both. The project's name, the
// title, the recent list and the clean state change only after the file was written, so a failed
// write leaves the changes counted as unsaved.
bool MainAppWindow::SaveToFile(const QString& path) {
    const project::ProjectPtr project = Document()->GetProject();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    SetSettingsString(QStringLiteral("RecentFolders"), QStringLiteral("Project"),
                      QFileInfo(absolute).absolutePath());
    // A screen not made in this session hands on what the file brought, so that saving loses
    // none of it.
    QString openCompositeShots = m_d->model->OpenCompositeShotsText();
    // With layout saving switched off an empty layout is written, whether or not the effects
    // screen exists. The open composite shots do not depend on that setting.
    QString layout = common::GetSerializeScreenLayout() ? m_d->model->EffectsScreenText() : QString();
    QString exportScreen = m_d->model->ExportScreenXml();
    if (m_d->screenManager->HasScreen(common::ScreenTypeEffects)) {
        // The cast is not checked: it relies on the screen manager keeping an EffectsScreen under
        // this type.
        auto* effects = static_cast<EffectsScreen*>(m_d->screenManager->Screen(common::ScreenTypeEffects));
        openCompositeShots = effects->WriteOpenCompositeShots();
        layout = common::GetSerializeScreenLayout() ? effects->SaveXml() : QString();
    }
    if (m_d->screenManager->HasScreen(common::ScreenTypeExport))
        exportScreen = m_d->screenManager->Screen(common::ScreenTypeExport)->SaveXml();
    int systemError = 0;
    if (const int written =
            common::WriteProjectFile(absolute, project, openCompositeShots, layout, exportScreen,
                                     QString::number(m_d->model->CurrentScreen()), &systemError);
        written != common::ProjectFileOk) {
        common::ShowApplicationMessage(QMessageBox::Critical, this,
                                       common::ProjectFileWriteFailureText(written, systemError, absolute));
        return false;
    }
    // The project takes the new path only now, so a Save As that fails leaves it tied to its
    // earlier file.
    project->SetFilename(absolute.toStdWString());
    const QString name = FileNameOf(absolute);
    ShowProjectName(QStringLiteral("%1 - %2").arg(name, common::PromptTitle()), name);
    RememberRecentProject(absolute);
    // Marks this point of the undo history as the saved one, which AskToSaveChanges looks for.
    // Undoing past it makes the project count as changed again, and redoing back to it makes it
    // count as saved.
    common::CommandProcessor::Instance().GetUndoStack()->setClean();
    return true;
}

void MainAppWindow::SlotShowOptionsDialog() {
    HideFileMenu();
    auto* dialog = new common::OptionsDialog(this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void MainAppWindow::SlotShowAboutDialog() {
    HideFileMenu();
    auto* dialog = new common::AboutDialog(this);
    dialog->open();
}

void MainAppWindow::ShowProjectName(const QString& title, const QString& name) {
    setWindowTitle(title);
    m_d->statusBar->FileIcon()->show();
    m_d->statusBar->ProjectNameLabel()->show();
    m_d->statusBar->ProjectNameLabel()->setText(name);
}

void MainAppWindow::EnableProjectCommands() {
    if (common::OxelApplication* app = common::OxelApplication::Instance(); app && app->GetFileMenuWidget())
        app->GetFileMenuWidget()->EnableSaveActions();
    m_d->ribbon->SaveButton()->setEnabled(true);
}

// Returns an empty text on success and the reason otherwise. There is no way back once the screens
// are removed: when the engines refuse the new project, the old screens and model are already
// gone, and the caller has to go on to LeaveFailedSwitch.
QString MainAppWindow::SwitchToProject(const std::shared_ptr<project::Project>& project) {
    const auto document = Document();
    QUndoStack* stack = common::CommandProcessor::Instance().GetUndoStack();
    stack->clear();
    // A stack without commands is left as it was by clear(): the previous project's changes that
    // took no undo step (a relink) would make the new one count as changed.
    stack->setClean();
    // Disabled for the whole switch, so that the ribbon offers no screen while the project behind
    // it is changing. They are enabled again only at the successful end, which leaves them
    // disabled after a failure.
    for (const common::ScreenType screen :
         {common::ScreenTypeProject, common::ScreenTypeEffects, common::ScreenTypeExport})
        m_d->ribbon->SetScreenEnabled(screen, false);
    for (const common::ScreenType screen :
         {common::ScreenTypeProject, common::ScreenTypeEffects, common::ScreenTypeExport})
        m_d->screenManager->RemoveScreen(screen);
    GiveBackFreedMemoryAfterTheScreens(this);
    ReplaceModel();
    // The old project's files are let go before the engines are tried, and the new watch starts
    // only after they have accepted the project. A failed switch therefore leaves no files
    // watched.
    m_d->assetMonitor->Clear();
    document->GetShortcutsController()->ClearPanelActions();
    // HandProjectToEngines throws when OpenGL already holds an error, and making an engine may
    // fail as well. The exception becomes text here, so that the slots can end their busy state
    // and show the message.
    try {
        HandProjectToEngines(project);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    m_d->assetMonitor->Watch(project, document);
    // A project may finish opening while the application is in the background. The watch then
    // starts paused, and SlotApplicationActivated resumes it on the return.
    m_d->assetMonitor->PauseWatching(m_d->wasDeactivated);
    for (const common::ScreenType screen :
         {common::ScreenTypeProject, common::ScreenTypeEffects, common::ScreenTypeExport})
        m_d->ribbon->SetScreenEnabled(screen, true);
    return QString();
}

void MainAppWindow::LeaveFailedSwitch(const QString& error) {
    common::ShowApplicationMessage(QMessageBox::Critical, this, error);
    // The old project's screens are gone: the window is left with none, on the home screen.
    m_d->model->SetCurrentScreen(common::ScreenTypeHome);
    m_d->model->NotifyWindow(FieldShowCurrentScreen);
}

// The ribbon, the status bar and the window are detached from the old model before the new one is
// made, and all three have to be attached again: one that kept the old model would hear of no
// further screen change. Whatever the old model held, the current screen and the screen texts
// included, has to be set anew by the caller.
void MainAppWindow::ReplaceModel() {
    m_d->ribbon->SetModel(nullptr);
    m_d->statusBar->SetModel(nullptr);
    SetModel(nullptr);
    m_d->model = WindowSystemModel::Create();
    const auto window = static_cast<common::DataType>(DataTypeWindow);
    const auto panel = static_cast<common::DataType>(DataTypePanel);
    const auto timeline = static_cast<common::DataType>(DataTypeTimeline);
    SetModel(m_d->model, {window, panel, timeline});
    m_d->ribbon->SetModel(m_d->model, {window, panel, timeline});
    m_d->statusBar->SetModel(m_d->model, {window, panel, timeline, common::DataTypeProject});
}

// Tests the sequence first and then each composition, and stops at the first size that does not
// pass, so one large project does not set off a test for every shot. The outcome is not reported
// to the caller, and the project stays open either way.
void MainAppWindow::CheckProjectVideoMemory() {
    const auto document = Document();
    const project::ProjectPtr project = document->GetProject();
    if (!project || !project->Sequence())
        return;
    const project::AudioVideoSettings& settings = project->Sequence()->Settings();
    if (!document->CheckVideoMemory(settings.Width(), settings.Height(), true))
        return;
    for (const project::AssetPtr& asset : project->Assets().GetByType(project::AssetType::CompositionAsset)) {
        // The unchecked cast holds because the list was asked for composition assets only.
        const auto shot = std::static_pointer_cast<project::CompositionAsset>(asset);
        if (!document->CheckVideoMemory(shot->Settings().Width(), shot->Settings().Height(), true))
            return;
    }
}

void MainAppWindow::RememberRecentProject(const QString& path) {
    constexpr int kRecentProjects = 8;
    if (path.isEmpty())
        return;
    QStringList recent = SettingsStringList(QStringLiteral("MRU"), QStringLiteral("Project"));
    // Removing before prepending moves a known path to the front instead of listing it twice:
    // opening c from the list a, b, c gives c, a, b. Paths are compared as exact text, so callers
    // pass the absolute path.
    recent.removeAll(path);
    recent.prepend(path);
    // A loop and not a single removal, because the stored list may be longer than the limit by
    // more than one.
    while (recent.size() > kRecentProjects)
        recent.removeLast();
    SetSettingsStringList(QStringLiteral("MRU"), QStringLiteral("Project"), recent);
    if (common::OxelApplication* app = common::OxelApplication::Instance(); app && app->GetFileMenuWidget())
        app->GetFileMenuWidget()->UpdateRecentProjects();
}

void MainAppWindow::OpenCommandLineProject() {
    OpenCommandLineProject(QCoreApplication::arguments());
}

void MainAppWindow::OpenCommandLineProject(const QStringList& arguments) {
    // The first argument is the program itself, so a project path needs at least two. Arguments
    // after the second are not looked at.
    if (arguments.size() < 2)
        return;
    // suffix() is the part after the last dot, so "cut.v2.lvjp" is accepted. Another ending, a
    // folder or a file that does not exist is passed over without a message, and the program
    // starts without a project.
    const QFileInfo file(arguments.at(1));
    if (file.suffix() == QLatin1String("lvjp") && file.isFile())
        SlotLoadProject(file.absoluteFilePath());
}

// Engines that already exist are kept and given the new project; only a missing Glaro is made
// here. The function reports failure by throwing, which SwitchToProject catches.
void MainAppWindow::HandProjectToEngines(const std::shared_ptr<project::Project>& project) {
    const auto document = Document();
    // An engine made now takes the context that is current as its own.
    document->GetRenderContext()->MakeCurrent();
    if (const std::shared_ptr<glaro::Glaro> glaro = document->GetGlaro()) {
        glaro->SetProject(project);
    } else {
        // OpenGL keeps an error until it is asked for. One left over from earlier work would
        // otherwise look as if making the engine had caused it.
        if (const unsigned error = common::GetGlError(); error != 0)
            throw std::runtime_error("Cannot construct Glaro because OpenGL already has an error: " +
                                     std::to_string(error));
        document->SetGlaro(common::MakeEngine(document->GetRenderContext(), project, document->GetFontCache(),
                                              common::GetGlobalOptionsRegistryKey().toStdWString(),
                                              common::GetGlaroLog()));
    }
    if (const std::shared_ptr<vimra::Vimra>& vimra = document->GetVimra()) {
        // Called on the cache worker: the status bar takes it on the GUI thread. The window shuts
        // the worker down before the status bar goes.
        StatusBar* bar = m_d->statusBar;
        vimra->SetProject(
            project,
            [bar](vimra::Vimra::CacheStatus status, int progress) {
                emit bar->SignalVimraCacheStatusChanged(status, progress);
            },
            false);
    }
    // The document comes last, so when an engine throws, the document has not yet taken the new
    // project. By the time it holds the project, the engines have it too.
    document->SetProject(project);
}

// Runs both when the application leaves the foreground and when it returns. During an export or
// tracking it goes no further than stopping playback and pausing or resuming the file watch: the
// media are left awake for that work, and the hub is not told.
void MainAppWindow::SlotApplicationActivated(bool activated) {
    const auto document = Document();
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    if (!project)
        return;
    if (!activated) {
        common::SendStopPlaybackMessage(m_d->handle);
        common::SendTimelineViewsMessage(m_d->handle);
    }
    // In the background the snapshot below and the refresh at the return look at the files.
    m_d->assetMonitor->PauseWatching(!activated);
    if (document->IsExporting() || document->IsTracking())
        return;
    if (!activated)
        m_d->assetMonitor->Snapshot(*project);
    // The first activation after start-up has nothing to wake, and neither has a return from a
    // time in the background that began during an export, since no media were put to sleep then.
    const bool wake = activated && m_d->wasDeactivated;
    if (common::GetAutoSleepWakeAssets() && (!activated || wake)) {
        for (const project::AssetPtr& asset : project->Assets().All()) {
            if (auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset)) {
                if (!activated) {
                    media->Sleep();
                    continue;
                }
                media->Wake();
                if (media->MediaFileStatus() == project::MediaAsset::Ok) {
                    if (const std::shared_ptr<vimra::Vimra>& vimra = document->GetVimra())
                        vimra->AddAsset(media);
                } else if (media->MediaFileStatus() == project::MediaAsset::Missing) {
                    // The file may have come back while the program was in the background, so a
                    // reload is tried on the return. The status is read again afterwards, and only
                    // a reload that worked marks the asset as changed and prepares its sound.
                    project->Media().TryReload(media);
                    if (media->MediaFileStatus() == project::MediaAsset::Ok) {
                        media->SetDirty(true);
                        // Its reader is new, with no sound prepared: without this only the media
                        // panel's rows in view would prepare it, and the rest would mix as silence.
                        common::ConformSoundAgain(*document, media);
                    }
                }
            } else if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset)) {
                activated ? image->Wake() : image->Sleep();
            }
        }
    }
    const std::shared_ptr<common::SignalSlotController> hub = document->GetSignalSlotController();
    if (!activated) {
        hub->EmitAppActivateStateChanged(false);
        m_d->wasDeactivated = true;
    } else if (m_d->wasDeactivated) {
        // The assets are brought up to date before the hub announces the return, so that its
        // listeners find the refreshed state. Clearing the flag last completes the pair: the next
        // activation does nothing here unless another deactivation was handled first.
        m_d->assetMonitor->Refresh(project, *document);
        hub->EmitAppActivateStateChanged(true);
        m_d->wasDeactivated = false;
    }
}

void MainAppWindow::HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message < 0x400)
        return;
    // HasScreen is asked first, so a message goes only to a screen that exists already and is not
    // a reason to make one.
    for (const common::ScreenType type : {common::ScreenTypeEffects, common::ScreenTypeExport})
        if (m_d->screenManager->HasScreen(type))
            m_d->screenManager->Screen(type)->HandleNotification(message, wParam, lParam);
    // The screens have seen the message by now; this is the window's own answer to it. The screen
    // number is taken from lParam, and the request counts only when wParam is kNoOperation.
    if (message == common::AppMessageShowScreen && wParam == common::kNoOperation) {
        m_d->model->SetCurrentScreen(common::ShowScreenNumberOf(lParam));
        m_d->model->NotifyWindow(FieldShowCurrentScreen);
    }
}

QList<common::WindowBorder*> MainAppWindow::Borders() const {
    return {m_d->top, m_d->right, m_d->bottom, m_d->left};
}

WindowSystemModelPtr MainAppWindow::Model() const {
    return m_d->model;
}

RibbonBar* MainAppWindow::Ribbon() const {
    return m_d->ribbon;
}

StatusBar* MainAppWindow::GetStatusBar() const {
    return m_d->statusBar;
}

QStackedWidget* MainAppWindow::Screens() const {
    return m_d->screens;
}

// The reference is good only while the window lives: the destructor releases the manager before
// the child widgets go.
ScreenManager& MainAppWindow::GetScreenManager() const {
    return *m_d->screenManager;
}

// Undoes what ShowCurrentScreen did when it first showed the screen. Both steps are needed, or the
// record would keep a pointer to a screen that may be deleted. QStackedWidget does not delete a
// widget it removes, so that is left to the caller.
void MainAppWindow::TakeScreenFromStack(AbstractScreen* screen) {
    m_d->stackedScreens.remove(screen->ScreenId());
    m_d->screens->removeWidget(screen);
}

// The window is registered for panel and timeline changes too, but it answers only those of the
// window type.
void MainAppWindow::OnDataChanged(const common::CommonModel::Notification& notification) {
    if (notification.type != static_cast<common::DataType>(DataTypeWindow))
        return;
    if (notification.field == static_cast<common::DataField>(FieldShowCurrentScreen)) {
        ShowCurrentScreen();
    } else if (notification.field == static_cast<common::DataField>(FieldWindowStateChanged)) {
        // A maximised window has no edges to drag, so its strips are hidden and the content takes
        // up their room.
        const bool normal = !(windowState() & Qt::WindowMaximized);
        for (common::WindowBorder* strip : Borders())
            strip->setVisible(normal);
    }
}

void MainAppWindow::ShowCurrentScreen() {
    // The shown screen may refuse to be left. The model already holds the wanted number by then,
    // so model and ribbon are set back to the screen still on view. No notification follows, as
    // there is nothing new to show. With an empty stack the cast gives null and the test is
    // skipped.
    if (auto* current = qobject_cast<AbstractScreen*>(m_d->screens->currentWidget());
        current != nullptr && !current->CanLeave()) {
        m_d->model->SetCurrentScreen(current->GetScreenType());
        m_d->ribbon->UpdateForScreen(current->GetScreenType());
        return;
    }
    // Cursor overrides are stacked, so every return after this line has to take this one back,
    // including the early one when the manager has no screen for the number.
    common::SetOverrideCursorShape(Qt::BusyCursor);
    const int type = m_d->model->CurrentScreen();
    AbstractScreen* screen = m_d->screenManager->Screen(type);
    if (screen == nullptr) {
        common::RestoreOverrideCursor();
        return;
    }
    if (!m_d->stackedScreens.contains(screen->ScreenId())) {
        m_d->stackedScreens.insert(screen->ScreenId(), screen);
        m_d->screens->addWidget(screen);
    }
    common::DataType kind = common::DataTypeSequence;
    kcore::KtID timeline;
    const auto document = Document();
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    // Only the effects screen has timelines: the keys are written when it is shown.
    if (project && type == common::ScreenTypeEffects) {
        // Read before Activated(), so the choice is the one stored before the screen reacts to
        // being shown. A project without these keys gets the defaults written into it: the
        // sequence kind and a null identifier.
        kind = common::DataType(project->Metadata().GetOrSetIntegerValue(project->ID(), kMetadataTimelineKind,
                                                                         common::DataTypeSequence));
        timeline = project->Metadata().GetOrSetKtIDValue(project->ID(), kMetadataTimelineId, kcore::KtID());
    }
    // The screen is activated while another one is still on view, so it can prepare itself before
    // the stack brings it forward.
    screen->Activated();
    m_d->screens->setCurrentWidget(screen);
    if (type == common::ScreenTypeEffects) {
        const auto timelineType = static_cast<common::DataType>(DataTypeTimeline);
        // A composite shot is made current only when its identifier was stored along with the
        // kind. A kind without an identifier falls back to the sequence timeline, whose notice
        // carries a freshly generated identifier because none is stored for it.
        if (kind == common::DataTypeCompositionAsset && !timeline.IsNull())
            m_d->model->NotifyDataChanged(timelineType, timeline,
                                          static_cast<common::DataField>(FieldCompositionTimelineCurrent), 1,
                                          QVariant());
        else
            m_d->model->NotifyDataChanged(timelineType, kcore::KtID::Generate(),
                                          static_cast<common::DataField>(FieldSequenceTimelineCurrent), 1,
                                          QVariant());
    }
    if (common::OxelApplication* app = common::OxelApplication::Instance())
        app->GetWebControl()->NotifyUserNowViewingScreen(ScreenTypeName(type));
    common::RestoreOverrideCursor();
}

bool MainAppWindow::event(QEvent* event) {
    // A web pane's first page turns the window into a GL surface, which gives it a new native
    // window: messages keep reaching it under the new handle.
    if (event->type() == QEvent::WinIdChange && m_d->handle != 0 && internalWinId() != 0 &&
        WId(m_d->handle) != internalWinId()) {
        // The old handle is unregistered before it is overwritten, since afterwards nothing would
        // be left to take that registration back with.
        appmessages::UnregisterReceiver(m_d->handle, this);
        m_d->handle = internalWinId();
        appmessages::RegisterReceiver(m_d->handle, this, this);
    }
    if (event->type() == QEvent::WindowStateChange) {
        m_d->model->NotifyWindow(FieldWindowStateChanged);
        // Without a window manager nothing places a maximised window: it takes its work area.
        if (windowState() & Qt::WindowMaximized)
            QTimer::singleShot(0, this, [this] {
                // Runs one turn of the event loop later, which gives a window manager the chance
                // to place the window first. The state is asked again because the window may have
                // been restored meanwhile, and a window already in place is not touched.
                const QRect area = MaximisedGeometry(screen());
                if ((windowState() & Qt::WindowMaximized) && area.isValid() && geometry() != area)
                    setGeometry(area);
            });
    }
    return QWidget::event(event);
}

bool MainAppWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* strip = qobject_cast<common::WindowBorder*>(watched);
    // The event is not consumed: the base class returns false, so the strip still gets it after
    // the resizer has seen it.
    if (strip != nullptr && Borders().contains(strip))
        m_d->resizer->HandleStripEvent(*strip, event);
    return QWidget::eventFilter(watched, event);
}

void MainAppWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), QColor(38, 38, 38, 255));
    // White at alpha 12 lifts the background from 38 to about 48, and at alpha 4 in the row below
    // to about 41, so the two rows read as one line that fades out downwards.
    painter.setPen(QColor(255, 255, 255, 12));
    painter.drawLine(0, 55, width(), 55);
    painter.setPen(QColor(255, 255, 255, 4));
    painter.drawLine(0, 56, width(), 56);
    // The image starts 55 pixels above the window, so its row 55 lands on the window's top row and
    // whatever lies above that is cut off.
    painter.drawPixmap(0, -55, m_d->glow);
}

void MainAppWindow::moveEvent(QMoveEvent* event) {
    FlashFloatingWindows();
    QWidget::moveEvent(event);
}

void MainAppWindow::resizeEvent(QResizeEvent* event) {
    FlashFloatingWindows();
    QWidget::resizeEvent(event);
}

void MainAppWindow::FlashFloatingWindows() {
    // inherits() compares the full class name as text, and the unchecked cast relies on it: if
    // FloatingWindow is renamed or moved to another namespace, this string has to follow, or the
    // windows silently stop flashing. The loop runs on every move and resize of the main window,
    // so it should stay cheap.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits("oxel::ui::common::FloatingWindow"))
            static_cast<common::FloatingWindow*>(widget)->Flash();
}

} // namespace oxel::ui
