#pragma once
// The project metadata through which the effects screen and its panels share the current timeline,
// the active panel and the viewer's state: the keys, and reads that answer for a missing project
// or key. The values are owned by the project's own identifier.

#include <model/MetadataKeys.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace oxel::project {
class Project;
}

namespace oxel::ui {

enum EffectsMetadataKey : std::uint32_t {
    MetadataViewerToolMode = common::MetadataKeyViewerToolMode, // 1001 selection, 1003 text
    MetadataTimelineKind = common::MetadataKeyTimelineKind,     // TimelineKind
    MetadataTimelineId =
        common::MetadataKeyTimelineId, // the current composite shot; null for the editor sequence
    MetadataActivePanelType = common::MetadataKeyActivePanelType,   // the active panel's type
    MetadataFrontViewerPanel = common::MetadataKeyFrontViewerPanel, // 32 or 512: which of the viewer and
                                                                    // layer panels was last in front
    MetadataEffectsScreenShown = common::MetadataKeyEffectsScreenShown,
};

enum TimelineKind : int {
    TimelineSequence = 1200,
    TimelineComposition = 1404,
};

inline constexpr int kTextToolMode = 1003;

// The open project of the application's document; empty without one.
LORVEX_APP_API std::shared_ptr<project::Project> OpenProject();

LORVEX_APP_API std::optional<int> MetadataInt(const std::shared_ptr<project::Project>& project,
                                              std::uint32_t key);
// The null identifier without a project or a value.
LORVEX_APP_API kcore::KtID MetadataId(const std::shared_ptr<project::Project>& project, std::uint32_t key);
// Nothing without a project.
LORVEX_APP_API void SetMetadataInt(const std::shared_ptr<project::Project>& project, std::uint32_t key,
                                   int value);
LORVEX_APP_API void SetMetadataId(const std::shared_ptr<project::Project>& project, std::uint32_t key,
                                  const kcore::KtID& value);

} // namespace oxel::ui
