#pragma once
// The real effect modules, loaded once for the whole test program on the program's render context:
// a lane's last copy of a project holds them past the test that made it, and they must never be
// loaded twice, nor go with a lane's thread away from the context they were made under.

#include <common/document/OxelDocument.h>
#include <common/document/PluginHostServices.h>
#include <common/gl/OxelRenderContext.h>

#include <project/AbstractPluginManager.h>
#include <tovik/PluginManager.h>

#include <memory>

namespace viewertest {

inline std::shared_ptr<oxel::project::AbstractPluginManager>
ProgramPlugins(const std::shared_ptr<oxel::ui::common::OxelDocument>& document) {
    static const auto* plugins = [&] {
        document->GetRenderContext()->MakeCurrent();
        return new std::shared_ptr<oxel::project::AbstractPluginManager>(
            oxel::tovik::PluginManager::Create(document->GetRenderContext(), LORVEX_PLUGIN_FOLDER, L"Lorvex",
                                               oxel::ui::common::PluginHostServices::CallbackTable(),
                                               oxel::tovik::PluginManager::LogErrors, false));
    }();
    return *plugins;
}

} // namespace viewertest
