// Reads arbitrary text as the export screen's part of a project file into the screen's two panes
// (the upload pane's "YouTube" element and the file pane's "Computer" element with its encoders and
// their video and audio settings forms) over a small project. Besides memory errors and refusals
// other than the readers' own exceptions, it stops when what a pane read, written again, does not
// read back to the same settings.
#include "AppFuzzSupport.h"
#include "ExportScreenReading.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    appfuzz::ReadExportScreen(appfuzz::Text(data, size), nullptr);
    return 0;
}
