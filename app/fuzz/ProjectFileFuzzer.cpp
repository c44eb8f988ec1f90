// Reads arbitrary bytes as a project file (".lvjp") with the program's reader, the screen layout
// kept (so that every text of "Screens" is handed back), with the fuzz plug-ins loaded, and hands
// the texts read on as the main window does: the effects screen's layout and the open composite
// shots to the layout reader, the export screen's text to its panes. The asset path rewriting runs
// on the "Project" text in both directions. Besides memory errors it stops on a result code that a
// readable file cannot give, on a read that succeeded whose project does not save, and on a saved
// file that does not read back to the same project.
#include "AppFuzzSupport.h"
#include "EffectsScreenReading.h"
#include "ExportScreenReading.h"
#include "FuzzPlugin.h"
#include "ProjectFileReading.h"

#include <common/application/ProjectFile.h>
#include <settings/ApplicationSettings.h>

#include <QDomDocument>
#include <QTextStream>

#include <cstdint>

using namespace oxel;
namespace common = oxel::ui::common;

namespace {

// The "Project" element's text as the reader hands it to the rewriting, when there is one.
QString ProjectElementText(const QString& text) {
    QDomDocument document;
    if (!document.setContent(text))
        return QString();
    const QDomElement element = document.documentElement().firstChildElement(QStringLiteral("Project"));
    if (element.isNull())
        return QString();
    QString written;
    QTextStream stream(&written);
    element.save(stream, 1);
    return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    static const bool prepared = [] {
        common::SetSerializeScreenLayout(true);
        appfuzz::WriteScratchMedia();
        return true;
    }();
    (void)prepared;
    static const auto plugins = project::MakeFuzzPluginManager();

    const QString path = appfuzz::WriteScratchFile(QStringLiteral("input.lvjp"), data, size);
    const appfuzz::ProjectFileRead read = appfuzz::ReadProjectFileAt(path, plugins);
    // The file is there and readable: only its content can be refused.
    APPFUZZ_REQUIRE(read.code == common::ProjectFileOk || read.code == common::ProjectFileInvalid);
    APPFUZZ_REQUIRE((read.code == common::ProjectFileOk) == (read.project != nullptr));

    const QString projectText = ProjectElementText(
        common::DecodeProjectFileText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    if (!projectText.isEmpty()) {
        const QString absolute = common::RewriteAssetPaths(projectText, path, false);
        // Loading twice gives what loading once gave.
        APPFUZZ_REQUIRE(common::RewriteAssetPaths(absolute, path, false) == absolute);
        common::RewriteAssetPaths(projectText, path, true);
    }
    if (read.code != common::ProjectFileOk)
        return 0;

    appfuzz::ReadEffectsScreen(read.effectsScreen, read.openCompositeShots);
    appfuzz::ReadExportScreen(read.exportScreen, read.project);

    const QString saved = appfuzz::ScratchFolder() + QStringLiteral("/saved.lvjp");
    APPFUZZ_REQUIRE(common::WriteProjectFile(saved, read.project, read.openCompositeShots, read.effectsScreen,
                                             read.exportScreen, read.currentScreen) == common::ProjectFileOk);
    const appfuzz::ProjectFileRead again = appfuzz::ReadProjectFileAt(saved, plugins);
    APPFUZZ_REQUIRE(again.code == common::ProjectFileOk);
    APPFUZZ_REQUIRE(again.project->Serialize() == read.project->Serialize());
    APPFUZZ_REQUIRE(again.currentScreen == read.currentScreen);
    return 0;
}
