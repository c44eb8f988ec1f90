#pragma once
// The root of an open document: its identity, name and file name, its settings, assets, media
// files, metadata and texture images, and the shared editor sequence, plug-in manager and
// expression engine. Written and read as the "Project" element that the program's file handling
// wraps into a project file.

#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/MediaManager.h>
#include <project/ProjectApi.h>
#include <project/ProjectMetadata.h>
#include <project/ProjectSettings.h>
#include <project/ProjectTextureImageCache.h>
#include <project/Revision.h>

#include <kcore/KtID.h>

#include <memory>
#include <string>
#include <vector>

class QDomElement;
class QString;

namespace oxel::project {

class AbstractPluginManager;
class AbstractExpressionEngine;
class Abstract3DEffectFactory;
class Project;
class ProjectSnapshot;
using ProjectPtr = std::shared_ptr<Project>;

class PROJECT_API Project : public Revisioned {
public:
    // A new, empty project; a non-empty plug-in manager is told of it once.
    static ProjectPtr Create(const std::shared_ptr<AbstractPluginManager>& pluginManager);
    // The project read from the text of a "Project" element. The textures folder is set before
    // anything is read; the manager and the factory go on to the readers of the assets. Throws the
    // document errors; a failed read keeps nothing and tells the manager nothing.
    static ProjectPtr CreateFromXml(const std::wstring& text, const std::wstring& texturesFolderPath,
                                    const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                    const Abstract3DEffectFactory& effectFactory);
    // The same from the "Project" element of a document already parsed, so that a file's reader
    // parses its text once.
    static ProjectPtr CreateFromXml(const QDomElement& element, const std::wstring& texturesFolderPath,
                                    const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                    const Abstract3DEffectFactory& effectFactory);

    // A project of its own assembled from a snapshot's copies, as CreateFromXml would read the text
    // of the project the snapshot was taken of, without the metadata and the bin's folders (what
    // only the program's panels read): its assets still asleep and no expression engine. The
    // manager goes on to the project and is told of it. Any thread.
    static ProjectPtr CreateFromSnapshot(const ProjectSnapshot& snapshot,
                                         const std::wstring& texturesFolderPath,
                                         const std::shared_ptr<AbstractPluginManager>& pluginManager);

    // The elements below a "Project" element (its own tag first) that its readers take whole one
    // at a time (xml::WholeElement), so that a file's reader may leave them as text: the clips of
    // the sequence's tracks. Paths as xml::ElementPath has them.
    static std::vector<std::vector<QString>> PieceElementPaths();

    // A standalone project as Create makes it, without a plug-in manager and telling no one.
    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // The "Project" element as text, indented one space per level, without an XML declaration.
    std::wstring Serialize() const;

    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    // Where the project was opened from or saved to; never written into the element.
    const std::wstring& Filename() const;
    void SetFilename(const std::wstring& path);

    ProjectSettings& Settings();
    const ProjectSettings& Settings() const;
    AssetList& Assets();
    const AssetList& Assets() const;
    MediaManager& Media();
    const MediaManager& Media() const;
    ProjectMetadata& Metadata();
    const ProjectMetadata& Metadata() const;
    ProjectTextureImageCache& TextureImageCache();
    const ProjectTextureImageCache& TextureImageCache() const;

    // A const project (a snapshot's copy) gives its sequence const; its writers take the first form.
    EditorSequencePtr Sequence();
    std::shared_ptr<const EditorSequence> Sequence() const;
    void SetSequence(EditorSequencePtr sequence);
    const std::shared_ptr<AbstractPluginManager>& PluginManager() const;
    // Replaces the manager without telling the new one of this project.
    void SetPluginManager(const std::shared_ptr<AbstractPluginManager>& pluginManager);
    // Modifiable even through a const project: evaluating a property of a const document hands the
    // engine on by non-const reference.
    std::shared_ptr<AbstractExpressionEngine>& ExpressionEngine() const;
    void SetExpressionEngine(const std::shared_ptr<AbstractExpressionEngine>& engine);

    // Every write of the document raises the project's revision and reaches the observer, on the
    // thread that writes; the observer must not write the document.
    void SetChangeObserver(RevisionNode::Observer observer);
    // An unchanging view of the project as it is now (see ProjectSnapshot), sharing every copy of
    // an object unchanged since the last one this project handed out.
    std::shared_ptr<const ProjectSnapshot> Snapshot();

private:
    // Puts the sequence and the assets below the project (after reading).
    void LinkParts();

    struct Project_Impl;
    std::unique_ptr<Project_Impl> impl_;
};

} // namespace oxel::project
