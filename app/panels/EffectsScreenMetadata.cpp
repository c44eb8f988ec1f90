/*
 * Reads and writes the open project's metadata under the project's own ID, so that panels can
 * share state without knowing each other. Callers fetch the project with OpenProject() and may
 * pass the result straight on, since a null project is handled in each accessor.
 */
#include <panels/EffectsScreenMetadata.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>

#include <project/Project.h>

namespace oxel::ui {

std::shared_ptr<project::Project> OpenProject() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    const auto document = app != nullptr ? app->GetDocument() : nullptr;
    return document ? document->GetProject() : nullptr;
}

std::optional<int> MetadataInt(const std::shared_ptr<project::Project>& project, std::uint32_t key) {
    // Presence is checked before reading, so a stored 0 comes back as 0 while a missing key gives
    // nullopt; callers can tell the two apart.
    if (!project || !project->Metadata().HasIntegerValue(project->ID(), key))
        return std::nullopt;
    return project->Metadata().IntegerValue(project->ID(), key);
}

kcore::KtID MetadataId(const std::shared_ptr<project::Project>& project, std::uint32_t key) {
    if (!project || !project->Metadata().HasKtIDValue(project->ID(), key))
        return kcore::KtID();
    return project->Metadata().KtIDValue(project->ID(), key);
}

void SetMetadataInt(const std::shared_ptr<project::Project>& project, std::uint32_t key, int value) {
    if (project)
        project->Metadata().SetIntegerValue(project->ID(), key, value);
}

void SetMetadataId(const std::shared_ptr<project::Project>& project, std::uint32_t key,
                   const kcore::KtID& value) {
    if (project)
        project->Metadata().SetKtIDValue(project->ID(), key, value);
}

} // namespace oxel::ui
