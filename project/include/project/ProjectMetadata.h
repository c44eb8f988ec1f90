#pragma once
// The project's store of small typed values that other parts of the program keep about objects
// of the document (panel choices, the current timeline, ...), so that they are saved with it.
//
// A value is addressed by its owner's identifier and a field number chosen by the caller; each
// address holds at most one value of each of the five kinds, and the kinds never share entries.
// The store has its own lock: even the reading operations may add an entry, and export or render
// threads read while the user interface writes.

#include <kcore/KtID.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class Project;
struct ProjectMetadataTestAccess;

class PROJECT_API ProjectMetadata {
public:
    ~ProjectMetadata();
    ProjectMetadata(const ProjectMetadata&) = delete;
    ProjectMetadata& operator=(const ProjectMetadata&) = delete;

    // Read: the stored value; a missing one is first stored as the kind's zero value.
    // GetOrSet: the stored value, or stores and returns the default.
    // Has never adds an entry; Remove of a missing entry does nothing.
    bool BooleanValue(const kcore::KtID& owner, std::uint32_t field) const;
    void SetBooleanValue(const kcore::KtID& owner, std::uint32_t field, bool value);
    bool GetOrSetBooleanValue(const kcore::KtID& owner, std::uint32_t field, bool defaultValue);
    bool HasBooleanValue(const kcore::KtID& owner, std::uint32_t field) const;
    void RemoveBooleanValue(const kcore::KtID& owner, std::uint32_t field);

    int IntegerValue(const kcore::KtID& owner, std::uint32_t field) const;
    void SetIntegerValue(const kcore::KtID& owner, std::uint32_t field, int value);
    int GetOrSetIntegerValue(const kcore::KtID& owner, std::uint32_t field, int defaultValue);
    bool HasIntegerValue(const kcore::KtID& owner, std::uint32_t field) const;
    void RemoveIntegerValue(const kcore::KtID& owner, std::uint32_t field);

    float FloatValue(const kcore::KtID& owner, std::uint32_t field) const;
    void SetFloatValue(const kcore::KtID& owner, std::uint32_t field, float value);
    float GetOrSetFloatValue(const kcore::KtID& owner, std::uint32_t field, float defaultValue);
    bool HasFloatValue(const kcore::KtID& owner, std::uint32_t field) const;
    void RemoveFloatValue(const kcore::KtID& owner, std::uint32_t field);

    kcore::KtID KtIDValue(const kcore::KtID& owner, std::uint32_t field) const;
    void SetKtIDValue(const kcore::KtID& owner, std::uint32_t field, const kcore::KtID& value);
    kcore::KtID GetOrSetKtIDValue(const kcore::KtID& owner, std::uint32_t field,
                                  const kcore::KtID& defaultValue);
    bool HasKtIDValue(const kcore::KtID& owner, std::uint32_t field) const;
    void RemoveKtIDValue(const kcore::KtID& owner, std::uint32_t field);

    std::wstring StringValue(const kcore::KtID& owner, std::uint32_t field) const;
    void SetStringValue(const kcore::KtID& owner, std::uint32_t field, const std::wstring& value);
    std::wstring GetOrSetStringValue(const kcore::KtID& owner, std::uint32_t field,
                                     const std::wstring& defaultValue);
    bool HasStringValue(const kcore::KtID& owner, std::uint32_t field) const;
    void RemoveStringValue(const kcore::KtID& owner, std::uint32_t field);

private:
    friend class Project;
    friend struct ProjectMetadataTestAccess;

    ProjectMetadata();
    // element is a QDomElement*; reads it as Deserialize does.
    explicit ProjectMetadata(void* element);
    // The node that each stored change raises (the project's).
    void SetRevisionOwner(const RevisionNodePtr& owner);

    // doc is a QDomDocument*, parent a QDomElement*: appends the "Metadata" element.
    void Serialize(void* doc, void* parent) const;
    // element is a QDomElement*. Replaces the whole content; after a failure the store holds only
    // what was read before it (a failed read fails the whole project load).
    void Deserialize(void* element);

    struct ProjectMetadata_Impl;
    std::unique_ptr<ProjectMetadata_Impl> impl_;
};

} // namespace oxel::project
