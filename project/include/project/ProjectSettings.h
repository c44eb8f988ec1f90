#pragma once
// Settings that belong to the whole project rather than to one timeline: for now the colour depth
// with which its frames are rendered and exported.

#include <cstdint>
#include <memory>
#include <project/ProjectApi.h>
#include <project/Revision.h>

namespace oxel::project {

class Project;
struct ProjectSettingsTestAccess;

// Colour depth per channel. The numbers are stored in project files as they are.
enum BPC : std::int32_t {
    BPC_8BitInteger = 1000,
    BPC_16BitFloat = 1001,
};

class PROJECT_API ProjectSettings {
public:
    ~ProjectSettings();
    ProjectSettings(const ProjectSettings&) = delete;
    ProjectSettings& operator=(const ProjectSettings&) = delete;

    BPC ColorBitDepth() const;
    // Stored unchecked: a value read from a file may be neither of the two known depths, and the
    // renderer treats everything other than 8-bit as 16-bit.
    void SetColorBitDepth(BPC depth);

private:
    friend class Project;
    friend struct ProjectSettingsTestAccess;

    ProjectSettings();
    // The node that each change raises (the project's).
    void SetRevisionOwner(const RevisionNodePtr& owner);

    // doc is a QDomDocument*, parent a QDomElement*: appends the "ProjectSettings" element.
    void Serialize(void* doc, void* parent) const;
    // element is a QDomElement*. On failure the colour depth keeps its value.
    void Deserialize(void* element);

    struct ProjectSettings_Impl;
    std::unique_ptr<ProjectSettings_Impl> impl_;
};

} // namespace oxel::project
