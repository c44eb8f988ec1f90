// Reads arbitrary bytes as the web panes' config.xml, for the keys the program reads (the debug
// switch and the control page's address). Memory errors, hangs and exceptions are what it looks
// for: the reader has no result but the text.
#include "AppFuzzSupport.h"

#include <web/WebSupport.h>

#include <cstdint>

namespace common = oxel::ui::common;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    static const bool folder = [] {
        common::SetWebConfigFolder(appfuzz::ScratchFolder());
        return true;
    }();
    (void)folder;
    appfuzz::WriteScratchFile(QStringLiteral("config.xml"), data, size);
    common::ReadWebDebugMode();
    common::ReadWebConfigValue(QStringLiteral("webControlUrl"));
    return 0;
}
