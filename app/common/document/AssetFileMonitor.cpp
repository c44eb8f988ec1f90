/*
 * Compares files on disk with recorded fingerprints and passes each difference on to the models
 * that show the asset. Two paths share the one fingerprint map, so a change taken up by one is no
 * longer news to the other. Snapshot followed by Refresh brackets a stretch in the background and
 * covers media, images, textures and 3D effect layers. Watch covers image assets only: change
 * signals start a settle timer whose timeout runs RefreshStills, and a second, repeating timer
 * picks up stills that were added. A still changed during playback may be parked in m_waiting,
 * which keeps the settle timer going until a run finds the playback over.
 */
#include <common/document/AssetFileMonitor.h>

#include <common/document/NotifyUtilities.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <model/CommandProcessor.h>
#include <model/DataFields.h>
#include <model/DataType.h>
#include <settings/ApplicationSettings.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/ProjectTextureImageCache.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>
#include <QUndoStack>

namespace oxel::ui::common {
namespace {

// The file of a media or image asset, and whether the asset has it now.
struct AssetFile {
    bool watched = false; // a media or image asset
    bool online = false;
    std::wstring path;
};

// The online flag is the asset's own status, not a look at the disk. For any other kind of asset
// the result is all defaults, so callers test watched before they rely on the rest.
AssetFile FileOf(const project::AssetPtr& asset) {
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        return {true, media->MediaFileStatus() == project::MediaAsset::Ok, media->Filename()};
    if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        return {true, image->Status() == project::ImageAsset::Ok, image->Filename()};
    return {};
}

bool IsDirty(const project::AssetPtr& asset) {
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        return media->IsDirty();
    if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        return image->IsDirty();
    return false;
}

void MarkDirty(const project::AssetPtr& asset) {
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        media->SetDirty(true);
    else if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        image->SetDirty(true);
}

using StillFacts = AssetFileMonitor::StillFacts;

// The order of the values must match the order of the fields in StillFacts, since they are filled
// by position and are all plain ints.
StillFacts FactsOf(const project::ImageAsset& image) {
    return {int(image.Status()), image.Width(), image.Height(), image.PixelBitCount()};
}

// The facts read again from the file as it is now.
StillFacts ReadFactsAgain(project::ImageAsset& image) {
    image.Sleep();
    image.Wake();
    return FactsOf(image);
}

// A document without an engine or a playback counts as not playing, so its changes are told at
// once.
bool PlaybackRuns(const OxelDocument& document) {
    const std::shared_ptr<vimra::Vimra>& vimra = document.GetVimra();
    return vimra && vimra->Playback() && vimra->Playback()->IsPlaying();
}

} // namespace

// The timers in here are also the context objects of the connections made in Watch. Destroying the
// struct therefore ends every callback that captured a reference to it, including a queued one not
// yet run.
struct AssetFileMonitor::Watching {
    QFileSystemWatcher watcher;
    QTimer settle;
    QTimer lookUp;
    // Weak, so that watching does not keep a closed project or document alive; the callbacks lock
    // both before use.
    std::weak_ptr<project::Project> project;
    std::weak_ptr<OxelDocument> document;
    bool paused = false;

    // The stills' files and folders, for those not watched yet. A file replaced by a rename is no
    // longer watched after its change: its folder's change finds it again.
    void Follow(const project::Project& watched) {
        // A set, because stills often share a folder: two files in one folder give three paths,
        // not four. Paths are only added here; they are dropped when the whole watch is replaced
        // or cleared.
        QSet<QString> paths;
        for (const project::AssetPtr& asset : watched.Assets().All()) {
            const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset);
            if (!image || image->Status() != project::ImageAsset::Ok || image->Filename().empty())
                continue;
            const QFileInfo file(QString::fromStdWString(image->Filename()));
            paths.insert(file.absoluteFilePath());
            paths.insert(file.absolutePath());
        }
        const QStringList files = watcher.files();
        const QStringList folders = watcher.directories();
        QStringList added;
        for (const QString& path : paths)
            if (!files.contains(path) && !folders.contains(path))
                added.append(path);
        // Qt prints a warning when addPaths gets an empty list, and most look-ups find nothing
        // new.
        if (!added.isEmpty())
            watcher.addPaths(added);
    }
};

AssetFileMonitor::AssetFileMonitor() = default;

AssetFileMonitor::~AssetFileMonitor() = default;

QByteArray FileFingerprint(const QString& path) {
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // Only the file's metadata is hashed, so the cost does not grow with the file's size. For
    // /a/b.png, modified at second 100 and 42 bytes long, the text is "/a/b.png10042".
    const QString text = info.absoluteFilePath() + QString::number(info.lastModified().toSecsSinceEpoch()) +
                         QString::number(info.size());
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}

void AssetFileMonitor::Snapshot(const project::Project& project) {
    m_online.clear();
    // Built anew instead of updated in place: assets that have left the project or are offline are
    // not carried over, so their old entries vanish with the move at the end.
    std::unordered_map<kcore::KtID, QByteArray> fingerprints;
    for (const project::AssetPtr& asset : project.Assets().All()) {
        const AssetFile file = FileOf(asset);
        // Offline assets are recorded too, as false; Refresh can then tell a file that came back
        // from one whose state is the same as before.
        if (file.watched)
            m_online[asset->ID()] = file.online;
        if (!file.online || file.path.empty())
            continue;
        // A known fingerprint stays until Refresh has compared it.
        if (const auto known = m_fingerprints.find(asset->ID()); known != m_fingerprints.end())
            fingerprints.emplace(asset->ID(), known->second);
        else if (QByteArray now = FileFingerprint(QString::fromStdWString(file.path)); !now.isEmpty())
            fingerprints.emplace(asset->ID(), std::move(now));
    }
    m_fingerprints = std::move(fingerprints);
}

void AssetFileMonitor::Refresh(const project::ProjectPtr& project, OxelDocument& document) {
    if (!project)
        return;
    // Textures are read again with the render context current, as every change of GL resources is.
    if (const std::shared_ptr<OxelRenderContext> context = document.GetRenderContext())
        context->MakeCurrent();
    // The list holds weak pointers, so a texture released in the meantime is skipped by the failed
    // lock.
    const kcore::KtList<std::weak_ptr<project::TextureImage>> textures =
        project->TextureImageCache().TextureImages();
    for (const std::weak_ptr<project::TextureImage>& weak : textures) {
        if (const std::shared_ptr<project::TextureImage> texture = weak.lock()) {
            texture->Reload();
            NotifyUtilities::RemovePixelData(document, texture->FilePath());
        }
    }

    const bool wakeAssets = GetAutoSleepWakeAssets();
    const WindowHandle window = document.GetMainWindowHandle();
    const project::AssetPtrList assets = project->Assets().All();
    for (const project::AssetPtr& asset : assets) {
        // A composition has no file of its own to compare, so its layers are resimulated at each
        // refresh, whether or not a file changed.
        if (const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(asset)) {
            const NotifyUtilities::Resimulate3DEffectLayersFunctor resimulate;
            for (const project::LayerPtr& layer : composition->Layers())
                resimulate(layer);
            continue;
        }
        const AssetFile file = FileOf(asset);
        if (!file.watched)
            continue;
        const bool image = asset->Type() == project::AssetType::ImageAsset;
        const auto known = m_fingerprints.find(asset->ID());
        if (image || wakeAssets) {
            if (known != m_fingerprints.end()) {
                const QByteArray now = FileFingerprint(QString::fromStdWString(file.path));
                // The file is gone. Its entry is erased so that a later Snapshot records a fresh
                // fingerprint once the asset is online again.
                if (now.isEmpty()) {
                    m_fingerprints.erase(known);
                    MarkDirty(asset);
                } else if (now != known->second) {
                    known->second = now;
                    // A still written anew may be of another size: the size shown is the file's.
                    if (image)
                        ReadFactsAgain(static_cast<project::ImageAsset&>(*asset));
                    MarkDirty(asset);
                }
            } else if (image && wakeAssets) {
                // Without a fingerprint there is nothing to compare with, so the image is taken as
                // changed.
                MarkDirty(asset);
            }
        }
        const auto before = m_online.find(asset->ID());
        // An asset the snapshot did not hold counts as changed. Offline before and online now is
        // told even when not dirty; offline both times is not told even when dirty. m_online
        // itself is left alone until the next Snapshot rebuilds it.
        const bool changed = before == m_online.end() || before->second != file.online;
        const bool dirty = IsDirty(asset);
        if (changed || (file.online && dirty))
            NotifyUtilities::NotifyAssetInstances(window, project->Assets(), asset, {DataFieldAsset});
        if (image && dirty)
            NotifyUtilities::RemovePixelData(document, file.path);
    }
}

void AssetFileMonitor::Clear() {
    m_fingerprints.clear();
    m_online.clear();
    m_waiting.clear();
    m_watch.reset();
}

void AssetFileMonitor::Watch(const project::ProjectPtr& project,
                             const std::shared_ptr<OxelDocument>& document) {
    // The old watch goes first, so a null project or document simply ends watching.
    m_watch.reset();
    if (!project || !document)
        return;
    m_watch = std::make_unique<Watching>();
    // The callbacks below capture this heap object by reference; it lives exactly as long as
    // m_watch holds it.
    Watching& w = *m_watch;
    w.project = project;
    w.document = document;
    // Starting a running timer begins its interval again, so the timeout comes after the last
    // change of a burst: changes at 0, 200 and 400 ms lead to one run at 700 ms.
    w.settle.setSingleShot(true);
    w.settle.setInterval(kSettleMs);
    w.lookUp.setInterval(kLookUpMs);
    const auto changed = [&w] {
        if (!w.paused)
            w.settle.start();
    };
    QObject::connect(&w.watcher, &QFileSystemWatcher::fileChanged, &w.settle, changed);
    QObject::connect(&w.watcher, &QFileSystemWatcher::directoryChanged, &w.settle, changed);
    QObject::connect(&w.settle, &QTimer::timeout, &w.settle, [this, &w] {
        const project::ProjectPtr watched = w.project.lock();
        const std::shared_ptr<OxelDocument> owner = w.document.lock();
        if (!watched || !owner || w.paused)
            return;
        // The change is not lost: the timer is started again and asks once more after each
        // interval until the export or tracking is over.
        if (owner->IsExporting() || owner->IsTracking()) {
            w.settle.start();
            return;
        }
        RefreshStills(watched, *owner);
        // Looked at again until the playback ends.
        if (!m_waiting.empty())
            w.settle.start();
    });
    const auto lookUp = [this, &w] {
        const project::ProjectPtr watched = w.project.lock();
        if (!watched || w.paused)
            return;
        // Stills imported since: their files as they are now are what a change is compared with.
        RecordStills(*watched);
        w.Follow(*watched);
    };
    QObject::connect(&w.lookUp, &QTimer::timeout, &w.lookUp, lookUp);
    // An import, a paste or a relink is an undo step: its stills are looked up at once.
    QObject::connect(CommandProcessor::Instance().GetUndoStack(), &QUndoStack::indexChanged, &w.lookUp,
                     lookUp, Qt::QueuedConnection);
    // Recording comes before watching. A file changed between the two then still differs from its
    // fingerprint at the next comparison; the other way round, the changed file would be recorded
    // as the known state.
    RecordStills(*project);
    w.Follow(*project);
    w.lookUp.start();
}

// Existing entries are never overwritten: doing so would swallow a change that RefreshStills has
// yet to compare.
void AssetFileMonitor::RecordStills(const project::Project& project) {
    for (const project::AssetPtr& asset : project.Assets().All()) {
        const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset);
        if (image && image->Status() == project::ImageAsset::Ok && !image->Filename().empty() &&
            m_fingerprints.find(asset->ID()) == m_fingerprints.end())
            if (QByteArray now = FileFingerprint(QString::fromStdWString(image->Filename())); !now.isEmpty())
                m_fingerprints.emplace(asset->ID(), std::move(now));
    }
}

// A repeated call with the same state does nothing. Signals that arrive during a pause are
// dropped, so ending it starts the settle timer, and one comparison of all stills makes up for
// them.
void AssetFileMonitor::PauseWatching(bool paused) {
    if (!m_watch || m_watch->paused == paused)
        return;
    m_watch->paused = paused;
    if (paused)
        m_watch->settle.stop();
    else
        m_watch->settle.start();
}

void AssetFileMonitor::RefreshStills(const project::ProjectPtr& project, OxelDocument& document) {
    if (!project)
        return;
    const WindowHandle window = document.GetMainWindowHandle();
    const bool playing = PlaybackRuns(document);
    const auto tell = [&](const project::ImageAssetPtr& image) {
        image->SetDirty(true);
        NotifyUtilities::NotifyAssetInstances(window, project->Assets(), image, {DataFieldAsset});
    };
    for (const project::AssetPtr& asset : project->Assets().All()) {
        const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset);
        if (!image || image->Filename().empty())
            continue;
        const auto known = m_fingerprints.find(asset->ID());
        // Seen for the first time: the file's present state becomes the baseline, and nobody is
        // told.
        if (known == m_fingerprints.end()) {
            if (image->Status() == project::ImageAsset::Ok)
                if (QByteArray now = FileFingerprint(QString::fromStdWString(image->Filename()));
                    !now.isEmpty())
                    m_fingerprints.emplace(asset->ID(), std::move(now));
            continue;
        }
        const QByteArray now = FileFingerprint(QString::fromStdWString(image->Filename()));
        if (now != known->second) {
            // Gone is a change too (an empty fingerprint): the still is offline until its file is back.
            known->second = now;
            const auto waiting = m_waiting.find(asset->ID());
            // Must be taken before the file is read again. If the still already waits, the facts
            // from before its first change are used, so several changes in one playback are all
            // measured against what was last told.
            const StillFacts held = waiting != m_waiting.end() ? waiting->second : FactsOf(*image);
            const StillFacts facts = ReadFactsAgain(*image);
            SendMediaModelFieldsChanged(window, DataTypeImageAsset, asset->ID(), {DataFieldAssetReloaded});
            // The engines read the file at every frame they render: a playing picture follows a file
            // of the same size and layout by itself (or keeps its last picture while it does not
            // read), and a change of the document would only drop the frames rendered ahead. Unless
            // the still's facts changed, the document hears of it when the playback ends.
            if (playing && facts == held) {
                // A second change leaves the first entry in place, because emplace does not
                // replace an existing key.
                m_waiting.emplace(asset->ID(), held);
                continue;
            }
            if (waiting != m_waiting.end())
                m_waiting.erase(waiting);
            tell(image);
        } else if (!playing && m_waiting.erase(asset->ID()) != 0) {
            tell(image);
        }
    }
    // What remains belongs to stills the loop skipped or that left the project. Kept, such an
    // entry would restart the settle timer endlessly.
    if (!playing)
        m_waiting.clear();
    // This method can also be called without a watch running.
    if (m_watch)
        m_watch->Follow(*project);
}

} // namespace oxel::ui::common
