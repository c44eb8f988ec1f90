/*
 * Turns a project into XML text and back and hands out its parts, which all live in one
 * Project_Impl. A load clears the generated id, stores the plugin manager and textures folder,
 * fills the fields through Read, ties the parts together in LinkParts and only then tells the
 * plugin manager. Saving runs through Write. The constructor hands the project's revision node to
 * settings, assets and metadata, while a sequence's node is linked when one arrives by a load or
 * by SetSequence.
 */
#include <project/Project.h>

#include "ProjectImpl.h"

#include <project/AbstractPluginManager.h>
#include <project/BasicSequenceObject.h>
#include <project/EditorSequence.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/XmlHelpers.h>

namespace oxel::project {

namespace {
const QString kTag = QStringLiteral("Project");
const QString kID = QStringLiteral("ID");
const QString kName = QStringLiteral("Name");
const QString kProjectSettings = QStringLiteral("ProjectSettings");
const QString kAssetList = QStringLiteral("AssetList");
const QString kEditorSequence = QStringLiteral("EditorSequence");
const QString kMetadata = QStringLiteral("Metadata");
constexpr unsigned kHighestVersion = 0;
} // namespace

// The filename, plugin manager and expression engine are not written, so a loaded project starts
// with an empty filename and takes its manager from the caller.
void Project::Project_Impl::Write(QDomDocument& doc) const {
    QDomElement root = doc.createElement(kTag);
    doc.appendChild(root);
    xml::WriteVersion(root, kHighestVersion);
    xml::WriteIDElement(doc, root, kID, id);
    xml::WriteStringElement(doc, root, kName, name);
    settings.Serialize(&doc, &root);
    assets.Serialize(&doc, &root, textureCache);
    // Without a sequence there is no element for it, and Read then leaves the pointer null.
    if (sequence)
        sequence->Serialize(&doc, &root);
    metadata.Serialize(&doc, &root);
}

// Resets nothing itself and so expects a freshly made Project_Impl: if the settings, assets,
// sequence or metadata element is absent, that field stays as it was. The plugin manager and the
// textures folder must be set beforehand, since the assets and the sequence are read with them.
void Project::Project_Impl::Read(const QDomElement& root, const Abstract3DEffectFactory& effectFactory) {
    xml::CheckTagName(root, kTag);
    xml::ReadVersion(root, kHighestVersion);
    xml::ReadIDElement(root, kID, id);
    xml::ReadNameElement(root, kName, name);
    if (QDomElement e = root.firstChildElement(kProjectSettings); !e.isNull())
        settings.Deserialize(&e);
    if (QDomElement e = root.firstChildElement(kAssetList); !e.isNull())
        assets.Deserialize(&e, media, pluginManager, effectFactory, textureCache);
    if (QDomElement e = root.firstChildElement(kEditorSequence); !e.isNull())
        sequence = EditorSequencePtr(new EditorSequence(&e, pluginManager));
    if (QDomElement e = root.firstChildElement(kMetadata); !e.isNull())
        metadata.Deserialize(&e);
}

// A new project has no sequence to link yet; LinkParts and SetSequence do that later.
Project::Project() : impl_(std::make_unique<Project_Impl>()) {
    impl_->assets.SetRevisionOwner(RevisionNodeOf());
    impl_->settings.SetRevisionOwner(RevisionNodeOf());
    impl_->metadata.SetRevisionOwner(RevisionNodeOf());
}
Project::~Project() = default;

ProjectPtr Project::Create(const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    ProjectPtr project = std::make_shared<Project>();
    // Stored before the manager is told, so that a manager asking the project for its plugin
    // manager already gets itself.
    project->impl_->pluginManager = pluginManager;
    if (pluginManager)
        pluginManager->SetCurrentProject(project);
    return project;
}

ProjectPtr Project::CreateFromXml(const std::wstring& text, const std::wstring& texturesFolderPath,
                                  const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                  const Abstract3DEffectFactory& effectFactory) {
    // Everything is read into a project nobody else can see yet: on any exception it is dropped
    // whole, and the manager only ever hears of a complete one.
    ProjectPtr project = std::make_shared<Project>();
    Project_Impl& impl = *project->impl_;
    // Drops the id generated at construction, so that it can't pass for one read from the XML.
    impl.id.Clear();
    impl.pluginManager = pluginManager;
    // Has to come before Read, which passes this cache on to the asset list.
    impl.textureCache.SetTexturesFolderPath(texturesFolderPath);

    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    impl.Read(doc.documentElement(), effectFactory);
    // Needs the assets and the sequence both read, because it links the clips of one to the other.
    project->LinkParts();

    if (pluginManager)
        pluginManager->SetCurrentProject(project);
    return project;
}

// Takes the same steps as the text overload, for an element that is already parsed. It must be the
// Project element itself, not a parent of it, since Read checks the tag name.
ProjectPtr Project::CreateFromXml(const QDomElement& element, const std::wstring& texturesFolderPath,
                                  const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                  const Abstract3DEffectFactory& effectFactory) {
    ProjectPtr project = std::make_shared<Project>();
    Project_Impl& impl = *project->impl_;
    impl.id.Clear();
    impl.pluginManager = pluginManager;
    impl.textureCache.SetTexturesFolderPath(texturesFolderPath);
    impl.Read(element, effectFactory);
    project->LinkParts();
    if (pluginManager)
        pluginManager->SetCurrentProject(project);
    return project;
}

// Each path leads from the root down to one clip, as in Project, EditorSequence, Video,
// VideoTrack, Objects, VisualObject. The first two names are the constants Write and Read use; the
// rest are spelled out here and must follow the element names in the file.
std::vector<xml::ElementPath> Project::PieceElementPaths() {
    const QString objects = QStringLiteral("Objects");
    return {
        {kTag, kEditorSequence, QStringLiteral("Video"), QStringLiteral("VideoTrack"), objects,
         QStringLiteral("VisualObject")},
        {kTag, kEditorSequence, QStringLiteral("Audio"), QStringLiteral("AudioTrack"), objects,
         QStringLiteral("AudioObject")},
    };
}

std::wstring Project::Serialize() const {
    QDomDocument doc;
    impl_->Write(doc);
    return xml::ToWString(xml::DocumentText(doc));
}

const kcore::KtID& Project::ID() const {
    return impl_->id;
}
const std::wstring& Project::Name() const {
    return impl_->name;
}
// Raises the revision even when the new name equals the old one.
void Project::SetName(const std::wstring& name) {
    impl_->name = name;
    RaiseRevision();
}
const std::wstring& Project::Filename() const {
    return impl_->filename;
}
// Raises no revision, unlike SetName; the filename is not part of what Write saves.
void Project::SetFilename(const std::wstring& path) {
    impl_->filename = path;
}

ProjectSettings& Project::Settings() {
    return impl_->settings;
}
const ProjectSettings& Project::Settings() const {
    return impl_->settings;
}
AssetList& Project::Assets() {
    return impl_->assets;
}
const AssetList& Project::Assets() const {
    return impl_->assets;
}
MediaManager& Project::Media() {
    return impl_->media;
}
const MediaManager& Project::Media() const {
    return impl_->media;
}
ProjectMetadata& Project::Metadata() {
    return impl_->metadata;
}
const ProjectMetadata& Project::Metadata() const {
    return impl_->metadata;
}
ProjectTextureImageCache& Project::TextureImageCache() {
    return impl_->textureCache;
}
const ProjectTextureImageCache& Project::TextureImageCache() const {
    return impl_->textureCache;
}

// Settings and metadata raise this same node themselves, so their changes reach the observer too.
void Project::SetChangeObserver(RevisionNode::Observer observer) {
    RevisionNodeOf()->SetObserver(std::move(observer));
}

void Project::LinkParts() {
    if (impl_->sequence)
        LinkBelow(impl_->sequence->RevisionNodeOf());
    impl_->assets.LinkAssets();
    // The links among the assets are made even without a sequence; only the clip pass below needs
    // one.
    if (!impl_->sequence)
        return;
    // Here rather than at a clip's first look-up: a look-up writes nothing.
    const auto link = [this](const auto& tracks) {
        for (const auto& track : tracks) {
            if (!track)
                continue;
            SequenceObjectList& objects = track->Objects();
            // Empty slots are skipped. The cast is unchecked and relies on each object in a track
            // being a BasicSequenceObject.
            for (std::uint32_t i = 0; i < objects.Count(); ++i)
                if (objects[i])
                    static_cast<BasicSequenceObject&>(*objects[i]).LinkAsset(impl_->assets);
        }
    };
    link(impl_->sequence->VideoTracks());
    link(impl_->sequence->AudioTracks());
}

EditorSequencePtr Project::Sequence() {
    return impl_->sequence;
}
std::shared_ptr<const EditorSequence> Project::Sequence() const {
    return impl_->sequence;
}
// Null is accepted and leaves the project without a sequence. The new one is stored and linked
// before the raise, so an observer called by it already finds it in place.
void Project::SetSequence(EditorSequencePtr sequence) {
    impl_->sequence = std::move(sequence);
    if (impl_->sequence)
        LinkBelow(impl_->sequence->RevisionNodeOf());
    RaiseRevision();
}
const std::shared_ptr<AbstractPluginManager>& Project::PluginManager() const {
    return impl_->pluginManager;
}
// Only stores the manager; SetCurrentProject is not called here, as it is when a project is
// created or loaded.
void Project::SetPluginManager(const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    impl_->pluginManager = pluginManager;
}
// The field is mutable, so even the holder of a const project can replace the engine through this
// reference, and no revision is raised for it.
std::shared_ptr<AbstractExpressionEngine>& Project::ExpressionEngine() const {
    return impl_->expressionEngine;
}
void Project::SetExpressionEngine(const std::shared_ptr<AbstractExpressionEngine>& engine) {
    impl_->expressionEngine = engine;
}

} // namespace oxel::project
