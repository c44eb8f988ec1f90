#pragma once
// The fields of a project, for the members of Project defined outside the document's own file (the
// snapshot's, which take and assemble snapshots).

#include <project/Project.h>

#include <kcore/KtID.h>

#include <memory>
#include <string>

class QDomDocument;
class QDomElement;

namespace oxel::project {

// Members are destroyed in reverse order: the texture cache first, the name last.
struct Project::Project_Impl {
    kcore::KtID id = kcore::KtID::Generate();
    std::wstring name;
    std::wstring filename;
    ProjectSettings settings;
    AssetList assets;
    MediaManager media;
    std::shared_ptr<AbstractPluginManager> pluginManager;
    mutable std::shared_ptr<AbstractExpressionEngine> expressionEngine;
    ProjectMetadata metadata;
    EditorSequencePtr sequence;
    ProjectTextureImageCache textureCache;
    // The last snapshot handed out, whose unchanged copies the next one shares.
    std::shared_ptr<const ProjectSnapshot> snapshot;

    void Write(QDomDocument& doc) const;

    // Children are found by exact name wherever they stand, and read in this fixed order.
    void Read(const QDomElement& root, const Abstract3DEffectFactory& effectFactory);
};

} // namespace oxel::project
