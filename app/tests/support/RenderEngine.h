#pragma once
// The render engine that draws the viewer's panes, made once for a test or benchmark program as
// the main window makes it for the first project, and pointed at each test's project.

#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <common/settings/ApplicationSettings.h>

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
        document->SetGlaro(oxel::glaro::Glaro::Create(
            context, project, document->GetFontCache(),
            oxel::ui::common::GetGlobalOptionsRegistryKey().toStdWString(), 50, false, 100, 70, 128, 500));
}

} // namespace apptest
