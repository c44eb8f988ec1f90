#pragma once
// What a benchmark that drives the real main window shares: the start of its program (the
// platform and sound driver the program uses under a test display, a sandbox of settings, the
// application object) and the window's document set up as the program has it (a media cache and a
// guard block, messages printed rather than shown), undone when the session ends.

#include "InterleavedRuns.h"
#include "SettingsSandbox.h"

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <common/gl/XDisplay.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>
#include <settings/ApplicationSettings.h>
#include <window/Startup.h>

#include <guardipc/GuardSharedBlock.h>
#include <vimra/Vimra.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QUndoStack>

#include <cstdio>
#include <memory>
#include <string>

namespace benchapp {

struct WindowSession {
    WindowSession() {
        using namespace oxel::ui::common;
        app = OxelApplication::Instance();
        document = app->GetDocument();
        SetApplicationMessageHandler([](QMessageBox::Icon, QWidget*, const QString& text) {
            std::fprintf(stderr, "message: %s\n", qPrintable(text.left(300)));
        });
        std::string error;
        document->SetVimra(oxel::vimra::Vimra::Create(GetMediaCacheDB().toStdWString(),
                                                      GetMediaCacheFiles().toStdWString(), &error));
        document->SetGuardBlock(&block);
    }
    ~WindowSession() {
        using namespace oxel::ui::common;
        document->GetRenderContext()->MakeCurrent();
        CommandProcessor::Instance().GetUndoStack()->clear();
        document->SetProject(nullptr);
        document->SetVimra(nullptr);
        document->SetGuardBlock(nullptr);
        app->SetMainWindow(nullptr);
        SetApplicationMessageHandler({});
    }
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    apptest::SettingsSandbox sandbox;
    oxel::ui::common::OxelApplication* app = nullptr;
    std::shared_ptr<oxel::ui::common::OxelDocument> document;
    guardipc::GuardSharedBlock block{};
};

// The whole main() of such a benchmark program.
inline int RunWindowBenchmarks(int argc, char** argv) {
    using namespace oxel::ui::common;
    EarlyInit();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    qputenv("SDL_AUDIODRIVER", "dummy");
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    apptest::SettingsSandbox::EnterProcessSandbox();
    if (!CanOpenXDisplay()) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage().c_str());
        return 1;
    }
    OxelApplication::PrepareEnvironment();
    OxelApplication app(argc, argv, ProgramWebControl());
    const int result = benchsupport::RunInterleaved(argc, argv);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

} // namespace benchapp
