#pragma once
// Notices media and image files that were changed, or that came back, while the program was in
// the background: the main window takes a snapshot of the project's files when the application is
// deactivated and refreshes when it is activated again. Refresh marks the assets whose files
// changed dirty, tells every model that shows them, drops the render engine's cached pixels and
// lets particle effects re-read their files. While the program is in front it watches the files of
// the stills, which another process may replace meanwhile. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Project.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <unordered_map>

namespace oxel::ui::common {

class OxelDocument;

// The lower-case hexadecimal MD5 of the UTF-8 text of the file's absolute path, its modification
// time in seconds since 1970 and its size, written one after the other; empty for an empty path
// or a file that does not exist. A touched file changes it; a file replaced by one of the same
// time and size does not.
LORVEX_APP_API QByteArray FileFingerprint(const QString& path);

class AssetFileMonitor {
public:
    LORVEX_APP_API AssetFileMonitor();
    LORVEX_APP_API ~AssetFileMonitor();
    LORVEX_APP_API AssetFileMonitor(const AssetFileMonitor&) = delete;
    AssetFileMonitor& operator=(const AssetFileMonitor&) = delete;

    // Records which media and image files are online, and the fingerprint of each online file
    // that has none yet.
    LORVEX_APP_API void Snapshot(const project::Project& project);
    // Compares with the snapshot and tells whoever shows a changed asset (see above). Files of
    // media assets are compared only with the "AutoSleepWakeAssets" option on.
    LORVEX_APP_API void Refresh(const project::ProjectPtr& project, OxelDocument& document);
    // Forgets everything, for a project that closes, and stops watching.
    LORVEX_APP_API void Clear();

    // Watches the files of the project's online stills (image assets) and their folders, and those
    // of a still brought in later from the undo step that brought it (an import, a paste, a relink),
    // or else within kLookUpMs. Once a change has settled for kSettleMs (a file is often written in
    // several steps) RefreshStills runs, unless the document is exporting or tracking, when it waits
    // for that to end; while stills wait for the playback's end, it runs every kSettleMs.
    LORVEX_APP_API void Watch(const project::ProjectPtr& project,
                              const std::shared_ptr<OxelDocument>& document);
    // While paused (the program in the background, where Snapshot and Refresh take over) changes
    // are not looked at; ending the pause looks at every still once.
    LORVEX_APP_API void PauseWatching(bool paused);
    // Compares the file of every still with what was last seen of it (gone counts as a change) and,
    // for one that changed, reads its size and layout again, has the media panel show it anew and
    // tells whoever shows it; a still not seen before is recorded. While the playback plays, a still
    // whose file still reads as one of the same size and layout (its header at least) is told when
    // it ends: the engines read its file at every frame anyway.
    void RefreshStills(const project::ProjectPtr& project, OxelDocument& document);

    static constexpr int kSettleMs = 300;
    // How often the watch looks for stills that are not watched yet.
    static constexpr int kLookUpMs = 2000;

    // What a render reads of a still besides its pixels: its file's status, its size and layout.
    struct StillFacts {
        int status = 0;
        int width = 0;
        int height = 0;
        int bits = 0;
        bool operator==(const StillFacts&) const = default;
    };

private:
    struct Watching;
    // The fingerprint of each online still's file that has none yet.
    void RecordStills(const project::Project& project);

    std::unordered_map<kcore::KtID, QByteArray> m_fingerprints;
    std::unordered_map<kcore::KtID, bool> m_online;
    // Stills changed while the playback played, whose document is told when it ends, with the facts
    // the engines' copies hold of them.
    std::unordered_map<kcore::KtID, StillFacts> m_waiting;
    std::unique_ptr<Watching> m_watch;
};

} // namespace oxel::ui::common
