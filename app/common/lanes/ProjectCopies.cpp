#include <common/lanes/ProjectCopies.h>

#include <common/application/ProjectFile.h>
#include <common/expressions/ExpressionEngine.h>

#include <project/AbstractPluginManager.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/Exceptions.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>
#include <project/Project.h>
#include <project/ProjectSnapshot.h>
#include <project/XmlHelpers.h>
#include <pyrel/PyrelFactory.h>
#include <tovik/PluginManager.h>

#include <QDomDocument>

#include <stdexcept>

namespace oxel::ui::common {
namespace {

// The program's plug-ins for a copy of the project: the copy is the manager's project only for the
// thread that reads it, never the program's.
class CopyPluginManager final : public project::AbstractPluginManager {
public:
    explicit CopyPluginManager(std::shared_ptr<project::AbstractPluginManager> plugins)
        : m_plugins(std::move(plugins)) {}
    project::ProjectPtr CurrentProject() const override { return m_project.lock(); }
    void SetCurrentProject(const project::ProjectPtr& project) override { m_project = project; }
    const kcore::KtList<std::shared_ptr<project::AbstractPlugin>>& Plugins() const override {
        return m_plugins->Plugins();
    }
    std::shared_ptr<project::AbstractPlugin> PluginByID(const kcore::KtID& id) const override {
        return m_plugins->PluginByID(id);
    }
    std::shared_ptr<project::AbstractPluginTreeNode> PluginCategoryTree() const override {
        return m_plugins->PluginCategoryTree();
    }

private:
    std::shared_ptr<project::AbstractPluginManager> m_plugins;
    std::weak_ptr<project::Project> m_project;
};

} // namespace

CountedMediaFrames CountMediaFrames(const project::Project& project) {
    CountedMediaFrames counted;
    for (const project::AssetPtr& asset : project.Assets().All()) {
        const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
        if (!media || media->MediaFileStatus() != project::MediaAsset::Ok || !media->HasVideo())
            continue;
        if (const project::MediaVideoStreamPtr stream = media->VideoStream())
            counted.emplace_back(media->ID(), stream->FrameCount());
    }
    return counted;
}

Playheads TakePlayheads(const project::Project& project) {
    Playheads playheads;
    for (const project::AssetPtr& asset : project.Assets().All())
        if (asset && asset->Type() == project::AssetType::CompositionAsset)
            playheads.emplace_back(
                asset->ID(), static_cast<const project::CompositionAsset&>(*asset).CurrentTimeIndicator());
    return playheads;
}

namespace {

void GivePlayhead(project::Project& copy, const kcore::KtID& id, int frame) {
    if (const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(copy.Assets().GetByID(id)))
        shot->SetCurrentTimeIndicator(frame);
}

// Each shot's playhead is set once: the shot shown takes the frame rendered, not the program's.
void GivePlayheads(project::Project& copy, const Playheads& playheads,
                   const std::optional<std::pair<kcore::KtID, int>>& shown) {
    for (const auto& [id, frame] : playheads)
        if (!shown || id != shown->first)
            GivePlayhead(copy, id, frame);
    if (shown)
        GivePlayhead(copy, shown->first, shown->second);
}

} // namespace

void GivePlayheads(project::Project& copy, const Playheads& playheads) {
    GivePlayheads(copy, playheads, std::nullopt);
}

namespace {

// Reading a project makes it its manager's current one: the wrapper takes that, so the program's
// manager, which its own thread reads, keeps the program's project.
std::shared_ptr<CopyPluginManager>
CopyPlugins(const std::shared_ptr<project::AbstractPluginManager>& pluginManager) {
    return pluginManager ? std::make_shared<CopyPluginManager>(pluginManager)
                         : std::shared_ptr<CopyPluginManager>();
}

// What a copy, read or assembled, needs before it renders on the calling thread.
void WakeCopy(const std::shared_ptr<project::Project>& copy, const CountedMediaFrames& counted) {
    // An engine of its own: the program's engine reads the program's document, and its script
    // state is not the copy's to share.
    copy->SetExpressionEngine(std::make_shared<ExpressionEngine>(copy));
    // Not LoadAssets: it runs the calling thread's events, and a lane's are other work items.
    for (const project::AssetPtr& asset : copy->Assets().All())
        WakeAsset(asset);
    for (const auto& [id, frames] : counted)
        if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(copy->Assets().GetByID(id)))
            media->SetCountedVideoFrames(frames);
}

} // namespace

std::shared_ptr<project::Project>
LoadProjectCopy(const std::wstring& projectXml,
                const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                const CountedMediaFrames& counted) {
    const pyrel::PyrelFactory factory;
    const auto plugins = CopyPlugins(pluginManager);
    // One parse serves the reader and the assets' users, and the clips stay text until the reader
    // takes each, as a file's do: a lane reads a copy of a long sequence in a third of the memory
    // of the whole tree, which it would otherwise build twice.
    project::xml::PiecewiseDocument document;
    if (!document.Parse(QString::fromStdWString(projectXml), project::Project::PieceElementPaths()))
        throw project::XmlParseException("The copy of the project is not a document", "Project");
    const QDomElement projectElement = document.Document().documentElement();
    std::shared_ptr<project::Project> copy = project::Project::CreateFromXml(
        projectElement, ProjectTexturesFolder().toStdWString(), plugins, factory);
    if (!document.PiecesWellFormed())
        throw project::XmlParseException("A clip of the copy of the project is not a document", "Project");
    document.Release();
    WakeCopy(copy, counted);
    if (!RestoreAssetInstancesOf(copy, projectElement))
        throw std::runtime_error("The copy of the project lost the users of its assets.");
    tovik::PluginManager::SetThreadProject(copy);
    return copy;
}

std::shared_ptr<project::Project>
LoadProjectCopy(const project::ProjectSnapshot& snapshot,
                const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                const CountedMediaFrames& counted, const Playheads& playheads) {
    std::shared_ptr<project::Project> copy = project::Project::CreateFromSnapshot(
        snapshot, ProjectTexturesFolder().toStdWString(), CopyPlugins(pluginManager));
    WakeCopy(copy, counted);
    GivePlayheads(*copy, playheads);
    tovik::PluginManager::SetThreadProject(copy);
    return copy;
}

bool FollowProjectCopy(project::Project& copy, const project::ProjectSnapshot& from,
                       const project::ProjectSnapshot& to, const CountedMediaFrames& counted) {
    return project::ProjectSnapshot::Follow(copy, from, to, [&](const project::AssetPtr& asset) {
        WakeAsset(asset);
        if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
            for (const auto& [id, frames] : counted)
                if (id == media->ID())
                    media->SetCountedVideoFrames(frames);
    });
}

std::shared_ptr<project::Project>
ReadyProjectCopy(LaneProjectCopy& copy, const std::shared_ptr<const project::ProjectSnapshot>& base,
                 const std::shared_ptr<const project::ProjectSnapshot>& to,
                 const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                 const CountedMediaFrames& counted, const Playheads& playheads,
                 const std::optional<std::pair<kcore::KtID, int>>& shown) {
    if (!base || !to) {
        copy.project.reset();
        copy.base.reset();
        copy.at.reset();
        return nullptr;
    }
    if (!copy.project || copy.base != base) {
        // Dropped first: a read that throws leaves no copy of another base behind to follow from.
        copy.project.reset();
        copy.base.reset();
        copy.project = LoadProjectCopy(*base, pluginManager, counted);
        copy.base = base;
        copy.at = base;
        ++copy.made;
    }
    if (copy.at != to) {
        if (!FollowProjectCopy(*copy.project, *copy.at, *to, counted))
            throw std::runtime_error("The lane's copy of the project cannot follow its snapshot.");
        copy.at = to;
        ++copy.followed;
    }
    GivePlayheads(*copy.project, playheads, shown);
    return copy.project;
}

} // namespace oxel::ui::common
