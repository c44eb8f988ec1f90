#include <common/document/AtomicFile.h>

#include <fileio/OutputFile.h>

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace oxel::ui::common {

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, bool* opened, int* error) {
    const QByteArray name = QFile::encodeName(path);
    const auto fail = [error](int code) {
        if (error != nullptr)
            *error = code;
        return false;
    };
    if (opened != nullptr)
        *opened = false;
    if (error != nullptr)
        *error = 0;
    if (path.isEmpty())
        return fail(ENOENT);
    // A read-only file stays as it is, though its folder would let a new one take its name.
    if (::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0)
        return fail(errno);
    fileio::OutputFile file;
    if (file.Create(name.constData(), false) != fileio::OutputFile::Created::Ok)
        return fail(file.Error());
    if (opened != nullptr)
        *opened = true;
    if (!file.WriteAt(0, bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return fail(file.Error());
    // The rename done, a folder that cannot be synced still holds the new file.
    return file.Commit(fileio::OutputFile::Publish::Replace) || file.Published() || fail(file.Error());
}

} // namespace oxel::ui::common
