#pragma once
// Notices media and image files that were changed, or that came back, while the program was in
// the background: the main window takes a snapshot of the project's files when the application is
// deactivated and refreshes when it is activated again. Refresh marks the assets whose files
// changed dirty, tells every model that shows them, drops the render engine's cached pixels and
// lets particle effects re-read their files. GUI thread only.

#include <common/settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Project.h>

#include <QByteArray>
#include <QString>

#include <unordered_map>

namespace oxel::ui::common {

class OxelDocument;

// The lower-case hexadecimal MD5 of the UTF-8 text of the file's absolute path, its modification
// time in seconds since 1970 and its size, written one after the other; empty for an empty path
// or a file that does not exist. A touched file changes it; a file replaced by one of the same
// time and size does not.
LORVEX_APP_API QByteArray FileFingerprint(const QString& path);

class LORVEX_APP_API AssetFileMonitor {
public:
    // Records which media and image files are online, and the fingerprint of each online file
    // that has none yet.
    void Snapshot(const project::Project& project);
    // Compares with the snapshot and tells whoever shows a changed asset (see above). Files of
    // media assets are compared only with the "AutoSleepWakeAssets" option on.
    void Refresh(const project::ProjectPtr& project, OxelDocument& document);
    // Forgets everything, for a project that closes.
    void Clear();

private:
    std::unordered_map<kcore::KtID, QByteArray> m_fingerprints;
    std::unordered_map<kcore::KtID, bool> m_online;
};

} // namespace oxel::ui::common
