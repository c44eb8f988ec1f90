// Reads arbitrary text as the effects screen's layout: as a screen text with the record of open
// composite shots that a project file holds beside it (the input's part after the first NUL
// character, when there is one), and as the "customScreenXml.xml" that replaces the built-in
// default layout. Memory errors, hangs and refusals other than the readers' own exceptions are
// what it looks for.
#include "AppFuzzSupport.h"
#include "EffectsScreenReading.h"

#include <docking/WindowSystemModel.h>

#include <QDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    static const bool inScratch = QDir::setCurrent(appfuzz::ScratchFolder());
    APPFUZZ_REQUIRE(inScratch);
    const QString text = appfuzz::Text(data, size);
    const qsizetype split = text.indexOf(QChar(0));
    const QString layout = split < 0 ? text : text.left(split);
    const QString openShots = split < 0 ? QString() : text.mid(split + 1);
    appfuzz::ReadEffectsScreen(layout, openShots);

    // The default layout is whatever that file holds when it parses; it is then read as any layout.
    appfuzz::WriteScratchFile(QStringLiteral("customScreenXml.xml"), data, size);
    const QString fallback = oxel::ui::WindowSystemModel::DefaultLayoutXml();
    APPFUZZ_REQUIRE(!fallback.isEmpty());
    appfuzz::ReadEffectsScreen(fallback, QString());
    return 0;
}
