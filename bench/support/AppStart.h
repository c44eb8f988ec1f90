#pragma once
// The start of a benchmark program that runs the program's own application object (its render
// context, its document, its playback engine) on Qt's xcb platform under an X server, with sound
// on SDL's dummy device, as the application's test programs start it; and the effect plug-ins
// built beside the program, loaded as the program loads them.

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/document/PluginHostServices.h>
#include <common/gl/OxelRenderContext.h>
#include <model/ApplicationMessage.h>
#include <model/DataMetaTypes.h>
#include <window/Startup.h>

#include <tovik/PluginManager.h>

#include <QByteArray>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace benchsupport {

// First thing in main(), before any thread starts reading the environment.
inline void PrepareApplicationEnvironment() {
    oxel::ui::common::EarlyInit();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("SDL_NO_SIGNAL_HANDLERS", "1");
}

// The application object with its data types registered and its message boxes answered silently;
// null, after a line naming program, when it cannot be made (no display, no OpenGL).
inline std::unique_ptr<oxel::ui::common::OxelApplication> StartApplication(int& argc, char** argv,
                                                                           const char* program) {
    oxel::ui::common::OxelApplication::PrepareEnvironment();
    std::unique_ptr<oxel::ui::common::OxelApplication> app;
    try {
        app = std::make_unique<oxel::ui::common::OxelApplication>(argc, argv,
                                                                  oxel::ui::common::ProgramWebControl());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return nullptr;
    }
    oxel::ui::common::RegisterDataMetaTypes();
    oxel::ui::common::SetApplicationMessageHandler([](QMessageBox::Icon, QWidget*, const QString&) {});
    return app;
}

// The plug-in modules of folder, for the application's document.
inline void LoadPlugins(const std::wstring& folder) {
    const auto document = oxel::ui::common::OxelApplication::Instance()->GetDocument();
    document->SetPluginManager(oxel::tovik::PluginManager::Create(
        document->GetRenderContext(), folder, L"Lorvex",
        oxel::ui::common::PluginHostServices::CallbackTable(), oxel::tovik::PluginManager::LogErrors, false));
}

} // namespace benchsupport
