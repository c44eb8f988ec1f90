#pragma once
// The render engine that draws the viewer's panes, made once for a test or benchmark program as
// the main window makes it for the first project, and pointed at each test's project.

#include <common/document/OxelDocument.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <project/Project.h>

namespace apptest {

inline void UseEngine(const std::shared_ptr<oxel::ui::common::OxelDocument>& document,
                      const oxel::project::ProjectPtr& project) {
    const auto context = document->GetRenderContext();
    context->MakeCurrent();
    if (const auto engine = document->GetGlaro())
        engine->SetProject(project);
    else
        document->SetGlaro(oxel::ui::common::MakeEngine(
            context, project, document->GetFontCache(),
            oxel::ui::common::GetGlobalOptionsRegistryKey().toStdWString(), false));
}

} // namespace apptest
