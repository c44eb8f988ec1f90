#pragma once
// The one object through which every panel, command and view reaches the program-wide services:
// the signal hub, the shortcuts, the font cache, the render context, the engines, the open
// project, the plug-in manager, the main window and the crash guard's block, plus the busy flags
// of the program. It holds them and hands out copies; its own work is the video memory check.
// GUI thread only.

#include <settings/LorvexAppApi.h>

#include <QMetaType>

#include <cstdint>
#include <memory>

class QWidget;

namespace guardipc {
class GuardClient;
struct GuardSharedBlock;
} // namespace guardipc
namespace oxel::project {
class AbstractPluginManager;
class FontCache;
class Project;
} // namespace oxel::project
namespace oxel::glaro {
class Glaro;
}
namespace oxel::vimra {
class Vimra;
}

namespace oxel::ui::common {

class CommandProcessor;
class DocumentWatch;
class OxelRenderContext;
class ShortcutsController;
class SignalSlotController;

class OxelDocument {
public:
    // Makes the hub, the shortcuts and the font cache, keeps the render context, and sets the undo
    // limit from "MaxUndo" (read once: a change takes effect at the next start).
    LORVEX_APP_API explicit OxelDocument(const std::shared_ptr<OxelRenderContext>& renderContext);
    // Releases the plug-in manager, the project, the playback engine, the render engine, the render
    // context, the font cache, the shortcuts and the hub, in that order.
    LORVEX_APP_API virtual ~OxelDocument();
    LORVEX_APP_API OxelDocument(const OxelDocument&) = delete;
    OxelDocument& operator=(const OxelDocument&) = delete;

    LORVEX_APP_API std::shared_ptr<SignalSlotController> GetSignalSlotController() const;
    LORVEX_APP_API std::shared_ptr<ShortcutsController> GetShortcutsController() const;
    LORVEX_APP_API std::shared_ptr<project::FontCache> GetFontCache() const;
    LORVEX_APP_API std::shared_ptr<OxelRenderContext> GetRenderContext() const;
    LORVEX_APP_API std::shared_ptr<glaro::Glaro> GetGlaro() const;
    LORVEX_APP_API std::shared_ptr<project::Project> GetProject() const;
    LORVEX_APP_API const std::shared_ptr<project::AbstractPluginManager>& GetPluginManager() const;
    LORVEX_APP_API const std::shared_ptr<vimra::Vimra>& GetVimra() const;
    // The one wake-up for every change of the open project.
    LORVEX_APP_API DocumentWatch& GetDocumentWatch() const;

    LORVEX_APP_API void SetGlaro(const std::shared_ptr<glaro::Glaro>& glaro);
    LORVEX_APP_API void SetProject(const std::shared_ptr<project::Project>& project);
    LORVEX_APP_API void SetVimra(const std::shared_ptr<vimra::Vimra>& vimra);
    LORVEX_APP_API void SetPluginManager(const std::shared_ptr<project::AbstractPluginManager>& manager);

    LORVEX_APP_API QWidget* GetMainWindow() const;
    LORVEX_APP_API void SetMainWindow(QWidget* mainWindow);
    // The key of the main window in the program's message dispatcher (its WId); 0 without one.
    LORVEX_APP_API std::uintptr_t GetMainWindowHandle() const;

    LORVEX_APP_API CommandProcessor& GetCommandProcessor() const;

    // The block shared with the crash guard, and the guard connection that workers report their
    // crashes through; both null without a guard.
    LORVEX_APP_API guardipc::GuardSharedBlock* GetGuardBlock() const;
    LORVEX_APP_API void SetGuardBlock(guardipc::GuardSharedBlock* block);
    LORVEX_APP_API guardipc::GuardClient* GetGuardClient() const;
    LORVEX_APP_API void SetGuardClient(guardipc::GuardClient* client);

    // Busy flags: an export writes frames, a feature track runs, a project file is being read.
    LORVEX_APP_API bool IsExporting() const;
    LORVEX_APP_API void SetExporting(bool exporting);
    LORVEX_APP_API bool IsTracking() const;
    LORVEX_APP_API void SetTracking(bool tracking);
    LORVEX_APP_API bool IsLoadingProject() const;
    LORVEX_APP_API void SetLoadingProject(bool loading);

    // Whether the render engine can hold a frame buffer of that size at the open project's colour
    // depth; when not and warn is set, tells the user. Needs an open project and a render engine.
    LORVEX_APP_API bool CheckVideoMemory(int width, int height, bool warn);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

using OxelDocumentPtr = std::shared_ptr<OxelDocument>;

} // namespace oxel::ui::common
