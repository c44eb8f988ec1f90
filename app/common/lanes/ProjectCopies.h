#pragma once
// The render lanes' own copies of the open project: read from its text or assembled from a
// snapshot of it, and brought along to its later snapshots, on the thread of the lane that uses
// them.

#include <settings/LorvexAppApi.h>

#include <vimra/ConformedSounds.h>

#include <kcore/KtID.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oxel::project {
class AbstractPluginManager;
class Project;
class ProjectSnapshot;
} // namespace oxel::project

namespace oxel::ui::common {

// A project of its own read from the text of another's "Project" element (Project::Serialize), as
// a project file's is read: its assets awake, their users restored, and an expression engine of
// its own made on the calling thread, where the copy is then used (a render lane's). The copy uses
// the manager's plug-ins, but the manager's current project stays what it was; on the calling
// thread the plug-in host's current project is the copy from now on, so that a module's callbacks
// made while rendering it read the copy. Never call it on the program's thread. Throws the
// document errors.
// With counted (CountMediaFrames of the project copied, taken with its text), a file cut short since
// the project opened it reads in the copy as it does in the project: frames it lost fail to read
// instead of lying past the media's end.
using CountedMediaFrames = std::vector<std::pair<kcore::KtID, int>>;
// The playhead of each composite shot, by the shot's identifier. An expression's time is its shot's
// playhead (`currentLayerTime`), but the document keeps the playhead out of its revisions: a
// snapshot holds each shot's playhead as it stood at the shot's last edit, and a copy's expressions
// read the playheads the project's read only when they are given with it.
using Playheads = std::vector<std::pair<kcore::KtID, int>>;
LORVEX_APP_API std::shared_ptr<project::Project>
LoadProjectCopy(const std::wstring& projectXml,
                const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                const CountedMediaFrames& counted = {});

// The same copy assembled from a snapshot of the project, reading no text: what it renders and
// mixes is what the copy read from the project's text at the snapshot's revision would, its shots'
// playheads those given (TakePlayheads with the snapshot), else the snapshot's. Any thread but the
// program's, as the other.
LORVEX_APP_API std::shared_ptr<project::Project>
LoadProjectCopy(const project::ProjectSnapshot& snapshot,
                const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                const CountedMediaFrames& counted = {}, const Playheads& playheads = {});

// Brings a copy that LoadProjectCopy read from the text taken with snapshot `from` of a project (or
// that this brought there) to a later snapshot `to` of it, on the copy's thread: the assets and
// clips changed in between come in as copies of their own, woken as LoadProjectCopy wakes its
// assets (counted as it counts them), and the rest stay as they are with whatever their readers
// decoded. False, changing nothing, when the copy cannot follow (ProjectSnapshot::CanFollow): it is
// then read anew from the project's text.
LORVEX_APP_API bool FollowProjectCopy(project::Project& copy, const project::ProjectSnapshot& from,
                                      const project::ProjectSnapshot& to, const CountedMediaFrames& counted);

// A render lane's copy of the project, the snapshot it was made from and the one it stands at; its
// lane's alone, but for the counts, which any thread may read.
struct LaneProjectCopy {
    std::shared_ptr<project::Project> project;
    std::shared_ptr<const project::ProjectSnapshot> base;
    std::shared_ptr<const project::ProjectSnapshot> at;
    // How often the copy was made anew, and how often brought along to a later snapshot.
    std::atomic<std::uint64_t> made{0};
    std::atomic<std::uint64_t> followed{0};
};

// On the lane's thread: the lane's copy at snapshot `to`, ready to render. Made anew from `base`
// (LoadProjectCopy) when it was made from another or there is none, then brought to `to`
// (FollowProjectCopy), with the shots' playheads given; `shown`, the shot rendered and the frame
// its playhead stands on for that render, takes the place of its own. Null, with no copy kept,
// when either snapshot is missing. What LoadProjectCopy throws leaves no copy; a copy that cannot
// follow throws std::runtime_error and stays where it stood.
LORVEX_APP_API std::shared_ptr<project::Project>
ReadyProjectCopy(LaneProjectCopy& copy, const std::shared_ptr<const project::ProjectSnapshot>& base,
                 const std::shared_ptr<const project::ProjectSnapshot>& to,
                 const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                 const CountedMediaFrames& counted, const Playheads& playheads,
                 const std::optional<std::pair<kcore::KtID, int>>& shown = std::nullopt);

// The frames of the video of each media asset as the project's readers count them; on the thread
// that owns the project.
LORVEX_APP_API CountedMediaFrames CountMediaFrames(const project::Project& project);

// On the thread that owns the project, with a snapshot of it.
LORVEX_APP_API Playheads TakePlayheads(const project::Project& project);
// On the copy's thread, before it renders; shots the copy does not hold are passed over.
LORVEX_APP_API void GivePlayheads(project::Project& copy, const Playheads& playheads);

// The conformed sound files of the playback library, for the copies that mix on other threads.
using vimra::ConformedSound;
using vimra::ConformedSounds;
using vimra::GiveConformedSounds;
using vimra::TakeConformedSounds;

} // namespace oxel::ui::common
