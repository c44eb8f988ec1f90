// Reads arbitrary text as a workspace file (".lvdn") and hands the workspace's layout to the effects
// screen's layout reader, as choosing the workspace does. Besides memory errors and refusals other
// than the reader's own, it stops on a workspace that read but does not write and read back to the
// same name, kind and layout.
#include "AppFuzzSupport.h"
#include "EffectsScreenReading.h"

#include <common/formats/ScreenXmlException.h>
#include <common/formats/WorkspaceFiles.h>

#include <cstdint>

namespace common = oxel::ui::common;

namespace {

const QString kBaseName = QStringLiteral("4b0e7d21-6a3f-4c58-9d12-8e5f0a7b3c64");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    common::WorkspaceInfo workspace;
    try {
        workspace = common::ReadWorkspaceXml(appfuzz::Text(data, size), kBaseName);
    } catch (const common::ScreenXmlException&) {
        return 0;
    }
    // A text without a workspace element names none, and the listing leaves it out.
    if (!workspace.isDefault && workspace.id.IsNull())
        return 0;
    const common::WorkspaceInfo back =
        common::ReadWorkspaceXml(common::WriteWorkspaceXml(workspace), kBaseName);
    APPFUZZ_REQUIRE(back.name == workspace.name);
    APPFUZZ_REQUIRE(back.isDefault == workspace.isDefault);
    APPFUZZ_REQUIRE(back.layout == workspace.layout);
    appfuzz::ReadEffectsScreen(QString::fromStdWString(workspace.layout), QString());
    return 0;
}
