#pragma once
// The project's editing timeline: the video and audio tracks on which clips are cut together, and
// the values the sequence editor keeps with it. A project holds at most one.

#include <memory>
#include <project/ProjectApi.h>

namespace oxel::project {

class Project;
class AbstractPluginManager;
class EditorSequence;
using EditorSequencePtr = std::shared_ptr<EditorSequence>;

class PROJECT_API EditorSequence {
public:
    ~EditorSequence();
    EditorSequence(const EditorSequence&) = delete;
    EditorSequence& operator=(const EditorSequence&) = delete;

private:
    friend class Project;

    // element is a QDomElement* holding an "EditorSequence" element.
    EditorSequence(void* element, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    // doc is a QDomDocument*, parent a QDomElement*: appends the "EditorSequence" element.
    void Serialize(void* doc, void* parent) const;

    struct EditorSequence_Impl;
    std::unique_ptr<EditorSequence_Impl> impl_;
};

} // namespace oxel::project
