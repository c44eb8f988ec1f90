#include <common/AtomicFile.h>

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace oxel::ui::common {
namespace {

bool SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, bool* opened) {
    QSaveFile file(path);
    // Never write in place: a failure must leave the old file as it was.
    file.setDirectWriteFallback(false);
    // Unbuffered: a buffered write that the disk takes only in part (full, or over a size limit)
    // still commits, torn. Written straight through, the short write shows in the loop below.
    const bool open = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (opened != nullptr)
        *opened = open;
    if (!open)
        return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            file.cancelWriting();
            return false;
        }
        written += n;
    }
    if (!file.commit())
        return false;
    // The rename is done; a folder that cannot be synced still holds the new file.
    // A symbolic link was written through to its target, whose folder holds the new name.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    SyncFolder(QFileInfo(target).absolutePath());
    return true;
}

} // namespace oxel::ui::common
