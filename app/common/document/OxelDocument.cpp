/*
 * Holds the program's shared services behind one private structure and keeps the links between
 * them. The constructor makes the services that are there from the start, while the engines, the
 * project and the plug-in manager arrive later through setters and are null until then. A change
 * seen by the watch is passed to the playback engine through the structure, so whichever engine is
 * set at that moment hears it. The destructor takes everything down in a fixed order, with the
 * render context made current for the engines.
 */
#include <common/document/OxelDocument.h>

#include <common/document/DocumentWatch.h>
#include <common/gl/OxelRenderContext.h>
#include <kit/ShortcutsController.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>
#include <model/SignalSlotController.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <guardipc/GuardClient.h>
#include <project/AbstractPluginManager.h>
#include <project/FontCache.h>
#include <project/Project.h>
#include <tovik/PluginManager.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QCoreApplication>
#include <QPointer>
#include <QUndoStack>
#include <QWidget>

namespace oxel::ui::common {

struct OxelDocument::Private {
    // A QPointer turns null by itself when the window is destroyed, so the getters below do not
    // return a dangling window.
    QPointer<QWidget> mainWindow;
    std::shared_ptr<SignalSlotController> hub;
    std::shared_ptr<ShortcutsController> shortcuts;
    std::shared_ptr<project::FontCache> fontCache;
    std::shared_ptr<OxelRenderContext> renderContext;
    // Plain pointers: the document neither deletes nor shares these, so whoever sets them must
    // keep them alive while they are set, or set null first.
    guardipc::GuardSharedBlock* guardBlock = nullptr;
    guardipc::GuardClient* guardClient = nullptr;
    bool exporting = false;
    bool tracking = false;
    bool loadingProject = false;
    std::shared_ptr<glaro::Glaro> glaro;
    std::shared_ptr<vimra::Vimra> vimra;
    std::shared_ptr<project::Project> project;
    std::shared_ptr<project::AbstractPluginManager> pluginManager;
    std::unique_ptr<DocumentWatch> watch;
};

OxelDocument::OxelDocument(const std::shared_ptr<OxelRenderContext>& renderContext) : m_d(new Private) {
    m_d->hub = std::make_shared<SignalSlotController>(nullptr);
    m_d->shortcuts = std::make_shared<ShortcutsController>();
    m_d->fontCache = std::make_shared<project::FontCache>(project::FontCache::CharsetAnsi);
    m_d->renderContext = renderContext;
    m_d->watch = std::make_unique<DocumentWatch>();
    // The playback engine plays a copy of its own: it follows the document's changes as they come.
    QObject::connect(m_d->watch.get(), &DocumentWatch::SignalChanged, m_d->watch.get(), [d = m_d.get()] {
        // The engine is looked up at each signal, since it may be set, replaced or cleared after
        // this connection is made. The captured pointer stays valid because the destructor deletes
        // the watch, and with it the connection, before the private structure goes.
        if (const vimra::PlaybackEnginePtr engine = d->vimra ? d->vimra->Playback() : nullptr)
            engine->DocumentChanged();
    });
    CommandProcessor::Instance().GetUndoStack()->setUndoLimit(GetMaxUndo());
}

OxelDocument::~OxelDocument() {
    // The engines free GL objects as they go: the render context stays current for them.
    if (m_d->renderContext && (m_d->pluginManager || m_d->glaro))
        m_d->renderContext->MakeCurrent();
    m_d->pluginManager.reset();
    // The watch goes before the project and the playback engine, so no change signal can reach an
    // engine while these are torn down.
    m_d->watch.reset();
    m_d->project.reset();
    m_d->vimra.reset();
    m_d->glaro.reset();
    m_d->renderContext.reset();
    m_d->fontCache.reset();
    m_d->shortcuts.reset();
    m_d->hub.reset();
}

std::shared_ptr<SignalSlotController> OxelDocument::GetSignalSlotController() const {
    return m_d->hub;
}
std::shared_ptr<ShortcutsController> OxelDocument::GetShortcutsController() const {
    return m_d->shortcuts;
}
std::shared_ptr<project::FontCache> OxelDocument::GetFontCache() const {
    return m_d->fontCache;
}
std::shared_ptr<OxelRenderContext> OxelDocument::GetRenderContext() const {
    return m_d->renderContext;
}
std::shared_ptr<glaro::Glaro> OxelDocument::GetGlaro() const {
    return m_d->glaro;
}
std::shared_ptr<project::Project> OxelDocument::GetProject() const {
    return m_d->project;
}
const std::shared_ptr<project::AbstractPluginManager>& OxelDocument::GetPluginManager() const {
    return m_d->pluginManager;
}
const std::shared_ptr<vimra::Vimra>& OxelDocument::GetVimra() const {
    return m_d->vimra;
}
DocumentWatch& OxelDocument::GetDocumentWatch() const {
    return *m_d->watch;
}

void OxelDocument::SetGlaro(const std::shared_ptr<glaro::Glaro>& glaro) {
    m_d->glaro = glaro;
}
// Storing the project and watching it are one step, so that the watch follows the project the
// getter returns; a null project is passed on to the watch as well.
void OxelDocument::SetProject(const std::shared_ptr<project::Project>& project) {
    m_d->project = project;
    m_d->watch->Watch(project);
}
// Null is allowed and clears the engine, after which change signals find no engine and do nothing.
void OxelDocument::SetVimra(const std::shared_ptr<vimra::Vimra>& vimra) {
    m_d->vimra = vimra;
    // The modules an engine's playback thread calls back read the copy it mixes, never the program's
    // document.
    if (vimra)
        vimra->SetPlaybackThreadProject(
            [](const project::ProjectPtr& copy) { tovik::PluginManager::SetThreadProject(copy); });
}
void OxelDocument::SetPluginManager(const std::shared_ptr<project::AbstractPluginManager>& manager) {
    m_d->pluginManager = manager;
}

QWidget* OxelDocument::GetMainWindow() const {
    return m_d->mainWindow;
}
void OxelDocument::SetMainWindow(QWidget* mainWindow) {
    m_d->mainWindow = mainWindow;
}
// winId makes Qt create the native window if the widget has none yet, so asking for the handle can
// have that side effect.
std::uintptr_t OxelDocument::GetMainWindowHandle() const {
    return m_d->mainWindow ? std::uintptr_t(m_d->mainWindow->winId()) : 0;
}

CommandProcessor& OxelDocument::GetCommandProcessor() const {
    return CommandProcessor::Instance();
}

guardipc::GuardSharedBlock* OxelDocument::GetGuardBlock() const {
    return m_d->guardBlock;
}
void OxelDocument::SetGuardBlock(guardipc::GuardSharedBlock* block) {
    m_d->guardBlock = block;
}
guardipc::GuardClient* OxelDocument::GetGuardClient() const {
    return m_d->guardClient;
}
void OxelDocument::SetGuardClient(guardipc::GuardClient* client) {
    m_d->guardClient = client;
}

bool OxelDocument::IsExporting() const {
    return m_d->exporting;
}
void OxelDocument::SetExporting(bool exporting) {
    m_d->exporting = exporting;
}
bool OxelDocument::IsTracking() const {
    return m_d->tracking;
}
void OxelDocument::SetTracking(bool tracking) {
    m_d->tracking = tracking;
}
bool OxelDocument::IsLoadingProject() const {
    return m_d->loadingProject;
}
void OxelDocument::SetLoadingProject(bool loading) {
    m_d->loadingProject = loading;
}

// Returns false without a project or an engine too, and then without a message even when warn is
// set: false alone does not tell the caller which case it was.
bool OxelDocument::CheckVideoMemory(int width, int height, bool warn) {
    if (!m_d->project || !m_d->glaro)
        return false;
    const std::int32_t depth = m_d->project->Settings().ColorBitDepth();
    // The probe runs on whatever context is current; it must share the engine's objects.
    if (m_d->renderContext)
        m_d->renderContext->MakeCurrent();
    const bool supported = m_d->glaro->IsBufferSupported(width, height, depth);
    if (!supported && warn) {
        // Each arg fills the lowest numbered place still left: for 1920 by 1080 at 16-bit float
        // the text reads 1920 x 1080 with 16-bit color. Any other depth is shown as 8.
        const QString text =
            QCoreApplication::translate(
                "OxelDocument",
                "Your video card does not have enough memory to support a resolution of %1 x %2 with %3-bit "
                "color.\n\nPlease lower the resolution.\n\nYou will very likely experience visual problems "
                "if "
                "you continue to work with the project at this current resolution")
                .arg(width)
                .arg(height)
                .arg(depth == project::BPC_16BitFloat ? 16 : 8);
        ShowApplicationMessage(QMessageBox::Warning, m_d->mainWindow, text);
    }
    return supported;
}

} // namespace oxel::ui::common
